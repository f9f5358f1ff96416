#pragma once

// A buffer of megabytes that is written once and read soon after: its pages are asked for in
// 2 MB pages where the kernel allows it, since faulting in thousands of 4 KB pages one by one
// costs more than filling them. Its bytes start unset.

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>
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
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T) - kHugePage)
            throw std::bad_alloc();
        // Below a few huge pages, rounding up would cost more in clearing than it saves.
        const bool huge = count * sizeof(T) >= 2 * kHugePage;
        const std::size_t alignment = huge ? kHugePage : alignof(std::max_align_t);
        const std::size_t bytes =
            std::max<std::size_t>((count * sizeof(T) + alignment - 1) / alignment, 1) * alignment;
        data_.reset(static_cast<T*>(std::aligned_alloc(alignment, bytes)));
        if (!data_)
            throw std::bad_alloc();
        if (huge)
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
