/*
 * Gathers the conditions of a timing from kernel files, system calls and the build's macros, and
 * judges or compares such records. CurrentEnvironment fills an Environment through the small
 * readers of the unnamed namespace; the CPU share and the x87 control word are handed in by its
 * caller, which observed them. CPU numbers, counts and texts that cannot be read end up as -1, 0
 * or empty instead of raising an error, and EnvironmentDifferences relies on those markers to tell
 * an unrecorded value from a changed one. EnvironmentWarnings looks at one record by itself.
 */
#include "Environment.h"

#include "Methods.h"
#include "trilab/Version.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <fstream>
#include <set>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>
#include <utility>

// The build's own description comes from CMake; a build without it says so rather than guess.
#ifndef TRILAB_BUILD_TYPE
#define TRILAB_BUILD_TYPE "unknown"
#endif
#ifndef TRILAB_CXX_FLAGS
#define TRILAB_CXX_FLAGS "unknown"
#endif
#ifndef TRILAB_GEOMETRY_FLAGS
#define TRILAB_GEOMETRY_FLAGS "unknown"
#endif

namespace analysis {

// `volatile` keeps the compiler from dropping or merging two reads: the asm names no input, so
// nothing else tells it that the word can change between them.
std::uint16_t ReadX87ControlWord()
{
    std::uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

// Replaces the whole word, exception masks included, so changing one field means starting from
// what ReadX87ControlWord returned. It stays in force for this thread's x87 instructions until the
// next load.
void WriteX87ControlWord(std::uint16_t word)
{
    asm volatile("fldcw %0" : : "m"(word));
}

// Bits 8 and 9 hold the precision: 0x037f >> 8 is 3, "64-bit", and 0x027f >> 8 is 2, "53-bit". The
// remaining pattern, 1, is reserved by the processor.
std::string_view X87Control::Precision() const
{
    switch ((word >> 8) & 3) {
    case 0:
        return "24-bit";
    case 2:
        return "53-bit";
    case 3:
        return "64-bit";
    default:
        return "reserved";
    }
}

// Bits 10 and 11 hold the rounding: 0x037f >> 10 is 0, "to nearest", and 0x0f7f >> 10 is 3,
// "toward zero".
std::string_view X87Control::Rounding() const
{
    switch ((word >> 10) & 3) {
    case 0:
        return "to nearest";
    case 1:
        return "down";
    case 2:
        return "up";
    default:
        return "toward zero";
    }
}

// Looks at the same two fields as Precision and Rounding and ignores the exception masks in the
// low bits, so 0x037f and 0x0372 both pass.
bool X87Control::IsUsual() const
{
    return ((word >> 8) & 3) == 3 && ((word >> 10) & 3) == 0;
}

namespace {

std::string Trimmed(std::string text)
{
    const auto space = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    // The front goes first. A text of blanks is empty after this, and the second erase then gets
    // an empty range; base() turns the reverse iterator into the position just past the last
    // character kept.
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), space));
    text.erase(std::find_if_not(text.rbegin(), text.rend(), space).base(), text.end());
    return text;
}

// Runs of spaces as one: CMake joins empty flag variables with spaces of their own.
std::string SingleSpaced(std::string_view text)
{
    std::string s;
    // A space is kept only after a character that is not one, so at most one is left at the end
    // for Trimmed: "  -O2   -g " becomes "-O2 -g".
    for (const char c : text)
        if (c != ' ' || (!s.empty() && s.back() != ' '))
            s += c;
    return Trimmed(s);
}

// A number of /proc/cpuinfo, or -1: the kernel prints them in decimal.
int CpuNumber(std::string_view text)
{
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the text: "23" gives 23, while "0x17" stops at the x and gives -1, as
    // do an empty text and a negative number.
    return error == std::errc() && end == text.data() + text.size() && value >= 0 ? value : -1;
}

std::string Governor()
{
    // Where the kernel has no such file, getline fails and leaves the string empty, which is the
    // field's mark for unknown.
    std::ifstream file("/sys/devices/system/cpu/cpu0/cpufreq/scaling_governor");
    std::string governor;
    std::getline(file, governor);
    return Trimmed(governor);
}

std::string UtcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char text[32] = "";
    // The fallback keeps the field a well-formed time even when the conversion fails.
    if (gmtime_r(&now, &utc) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0)
        return "1970-01-01T00:00:00Z";
    return text;
}

std::string HostName()
{
    char name[256] = "";
    // The array starts zeroed and its last byte is withheld from the call, so the name ends in a
    // zero even if the system cuts it off without writing one.
    if (gethostname(name, sizeof name - 1) != 0)
        return "";
    return name;
}

std::string Kernel()
{
    utsname u{};
    if (uname(&u) != 0)
        return {};
    return std::string(u.sysname) + " " + u.release + " " + u.version + " " + u.machine;
}

// 0 means the clock's resolution could not be read; 0 s and 1 ns give 1.
double ResolutionNs(clockid_t clock)
{
    timespec t{};
    if (clock_getres(clock, &t) != 0)
        return 0;
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

std::string Compiler()
{
#if defined(__clang__)
    // Clang defines __GNUC__ too, so it has to be asked for first.
    return __VERSION__; // "Clang 15.0.6", sometimes with the vendor first
#elif defined(__GNUC__)
    return "GCC " __VERSION__;
#else
    return "unknown";
#endif
}

} // namespace

// Goes through the text once and splits a line at its first colon, so a value may contain colons
// of its own. Fields whose key does not appear keep what `e` held, but `cores` is overwritten in
// any case, with 0 when no "core id" was seen.
void ReadCpuInfo(std::string_view cpuinfo, Environment& e)
{
    // "physical id" and "core id" name a core; hyperthreads repeat the pair. A kernel that
    // prints neither (some virtual machines, other architectures) leaves the count unknown.
    std::set<std::pair<std::string, std::string>> cores;
    // Carries the last "physical id" to the "core id" that follows it, so the count depends on the
    // kernel printing them in that order. Two packages with core ids 0 to 3 give eight pairs,
    // although only four core ids differ.
    std::string package;
    int processors = 0;
    for (std::size_t start = 0; start < cpuinfo.size();) {
        std::size_t end = cpuinfo.find('\n', start);
        // A last line without a newline ends at the text's end; `start` then moves past the size
        // and the loop stops.
        if (end == std::string_view::npos)
            end = cpuinfo.size();
        const std::string_view line = cpuinfo.substr(start, end - start);
        start = end + 1;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string key = Trimmed(std::string(line.substr(0, colon)));
        const std::string value = Trimmed(std::string(line.substr(colon + 1)));
        if (key == "processor")
            ++processors;
        else if (key == "physical id")
            package = value;
        else if (key == "core id")
            cores.emplace(package, value);
        // Has to stay below the counting above, which must see the later processors as well.
        if (processors > 1)
            continue; // the first processor describes the CPU; the others only count cores
        if (key == "model name")
            e.cpuModel = value;
        else if (key == "vendor_id")
            e.cpuVendor = value;
        else if (key == "cpu family")
            e.cpuFamily = CpuNumber(value);
        else if (key == "model")
            e.cpuModelNumber = CpuNumber(value);
        else if (key == "stepping")
            e.cpuStepping = CpuNumber(value);
    }
    e.cores = static_cast<unsigned>(cores.size());
}

std::string BuildText()
{
    const std::string commit = TRILAB_COMMIT;
    return std::string(TRILAB_VERSION) + " (" + (commit.empty() ? "" : "commit " + commit + ", ") +
           TRILAB_BUILD_TYPE + ")";
}

Environment CurrentEnvironment(double cpuShare, std::uint16_t x87ControlWord)
{
    Environment e;
    e.recordedUtc = UtcNow();
    e.host = HostName();
    e.trilabVersion = TRILAB_VERSION;
    e.trilabCommit = TRILAB_COMMIT;
    {
        std::ifstream file("/proc/cpuinfo");
        std::string cpuinfo;
        // getline drops the newline that ReadCpuInfo splits at, so it is put back. If the file
        // does not open, the text stays empty and the CPU fields keep their marks for unknown.
        for (std::string line; std::getline(file, line);)
            cpuinfo += line + '\n';
        ReadCpuInfo(cpuinfo, e);
    }
    e.logicalCores = std::thread::hardware_concurrency();
    e.governor = Governor();
    e.kernel = Kernel();
    e.compiler = Compiler();
    e.buildType = TRILAB_BUILD_TYPE;
    e.flags = SingleSpaced(TRILAB_CXX_FLAGS);
    e.geometryFlags = SingleSpaced(TRILAB_GEOMETRY_FLAGS);
#ifdef TRILAB_QT_VERSION
    e.libraries.push_back("Qt " TRILAB_QT_VERSION); // the map's and the report's, drawn beside the engines
#endif
    for (std::string& library : LibraryVersions())
        e.libraries.push_back(std::move(library));
    e.clockResolutionNs = ResolutionNs(CLOCK_THREAD_CPUTIME_ID);
    e.steadyClockResolutionNs = ResolutionNs(CLOCK_MONOTONIC);
    e.cpuShare = cpuShare;
    e.x87.word = x87ControlWord;
    return e;
}

// The checks are independent, so several sentences can come back. A share of 0.87 is reported as
// 87%, and the word 0x027f brings the precision sentence but not the rounding one.
std::vector<std::string> EnvironmentWarnings(const Environment& environment)
{
    std::vector<std::string> warnings;
    if (environment.cpuShare < 0.9)
        warnings.push_back("the timing thread had " +
                           std::to_string(std::lround(environment.cpuShare * 100)) +
                           "% of a CPU: the machine was busy; CPU times stay comparable, wall-clock times "
                           "are inflated");
    const X87Control& x87 = environment.x87;
    if (x87.Precision() != "64-bit")
        warnings.push_back("the x87 precision control was " + std::string(x87.Precision()) +
                           ", not 64-bit, while the tests were timed: their extended-precision "
                           "arithmetic was not the window's");
    if (x87.Rounding() != "to nearest")
        warnings.push_back("the x87 rounding control was " + std::string(x87.Rounding()) +
                           ", not to nearest, while the tests were timed: their arithmetic was not the "
                           "window's");
    return warnings;
}

std::vector<std::string> EnvironmentDifferences(const Environment& before, const Environment& after)
{
    std::vector<std::string> differences;
    // An empty value counts like any other here: against a known one it is a difference, shown as
    // 'unknown'.
    const auto differ = [&](std::string_view what, const std::string& a, const std::string& b) {
        if (a != b)
            differences.push_back("the runs differ in " + std::string(what) + ": '" +
                                  (a.empty() ? "unknown" : a) + "' in the old, '" +
                                  (b.empty() ? "unknown" : b) + "' in the new");
    };
    differ("the CPU model", before.cpuModel, after.cpuModel);
    // Recorded since 1.1: a run saved before has them empty, which says nothing of its machine.
    const auto differKnown = [&](std::string_view what, const std::string& a, const std::string& b) {
        if (!a.empty() && !b.empty())
            differ(what, a, b);
    };
    const auto number = [](long value) { return value < 0 ? std::string() : std::to_string(value); };
    differKnown("the CPU vendor", before.cpuVendor, after.cpuVendor);
    differKnown("the CPU family", number(before.cpuFamily), number(after.cpuFamily));
    differKnown("the CPU model number", number(before.cpuModelNumber), number(after.cpuModelNumber));
    differKnown("the CPU stepping", number(before.cpuStepping), number(after.cpuStepping));
    const auto count = [](unsigned value) { return value == 0 ? std::string() : std::to_string(value); };
    differKnown("the physical cores", count(before.cores), count(after.cores));
    differKnown("the logical cores", count(before.logicalCores), count(after.logicalCores));
    differKnown("the kernel", before.kernel, after.kernel);
    // The commit is part of the text, so two builds of one version still differ when their commits
    // do.
    const auto build = [](const Environment& e) {
        return e.trilabVersion.empty()
                   ? std::string()
                   : e.trilabVersion + (e.trilabCommit.empty() ? "" : " (" + e.trilabCommit + ")");
    };
    differ("trilab's build", build(before), build(after));
    differ("the compiler", before.compiler, after.compiler);
    differ("the build type", before.buildType, after.buildType);
    differ("the compiler flags", before.flags, after.flags);
    differ("the tests' floating-point flags", before.geometryFlags, after.geometryFlags);
    // Compares the decoded fields and not the words, so two runs that differ in exception masks
    // alone match.
    const auto control = [](const Environment& e) {
        return std::string(e.x87.Precision()) + ", " + std::string(e.x87.Rounding());
    };
    differ("the x87 control while timing", control(before), control(after));
    return differences;
}

} // namespace analysis
