#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

/// What a file that is read whole may be: its most bytes, and the words that end a refusal
/// ("give the file a run was saved in").
struct WholeFileRules {
    std::size_t mostBytes;
    std::string_view tooLarge; // "is larger than a saved run can be"
    std::string_view hint;
};

/// The whole of a regular file, or of a FIFO or a pipe (`<(...)`) read as it is written, its
/// first byte waited for 10 s at most; a device need never end, so none is read. Every failure is
/// a UsageError naming `who` and the file.
std::string ReadWholeFile(const std::string& path, std::string_view who, const WholeFileRules& rules);

} // namespace cli
