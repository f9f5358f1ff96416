#pragma once

// A buffer of megabytes that is written once and read soon after: its pages are asked for in
// 2 MB pages where the kernel allows it, since faulting in thousands of 4 KB pages one by one
// costs more than filling them. Its bytes start unset.

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace analysis {

template <typename T>
class LargeBuffer {
public:
    LargeBuffer() = default;
    explicit LargeBuffer(std::size_t count)
    {
        constexpr std::size_t kHugePage = std::size_t{2} << 20;
        const std::size_t bytes = (count * sizeof(T) + kHugePage - 1) / kHugePage * kHugePage;
        if (bytes == 0)
            return;
        data_.reset(static_cast<T*>(std::aligned_alloc(kHugePage, bytes)));
        if (!data_)
            throw std::bad_alloc();
        madvise(data_.get(), bytes, MADV_HUGEPAGE); // a hint: without it, small pages
    }

    T* get() const { return data_.get(); }

private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, Free> data_;
};

} // namespace analysis
