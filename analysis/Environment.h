#pragma once

// The conditions a timing was taken under: the machine, the build, the libraries, the clock and
// the x87 control word. Timings are only comparable under the same conditions, so every result
// that holds timings carries them, and a comparison names the ones that differ.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace analysis {

/// The x87 control word of the calling thread (fnstcw).
std::uint16_t ReadX87ControlWord();

/// Loads an x87 control word into the calling thread (fldcw).
void WriteX87ControlWord(std::uint16_t word);

/// The x87 control word's precision and rounding controls, decoded.
struct X87Control {
    std::uint16_t word = 0x037f; // the power-on default: 64-bit precision, rounding to nearest
    /// "64-bit" (extended), "53-bit" (double), "24-bit" (single) or "reserved".
    std::string_view Precision() const;
    /// "to nearest", "down", "up" or "toward zero".
    std::string_view Rounding() const;
    /// Whether the tests' arithmetic is the one they are written for: 64-bit, to nearest.
    bool IsUsual() const;
};

struct Environment {
    std::string recordedUtc;   // when the run ended, "2026-12-15T21:04:05Z"
    std::string host;          // the host's name; empty when unknown
    std::string trilabVersion; // e.g. "1.0.0"
    std::string trilabCommit;  // the commit built, e.g. "4480016"; empty when not built from git
    std::string cpuModel;      // "model name" of /proc/cpuinfo; empty when unreadable
    std::string cpuVendor;     // "vendor_id", e.g. "AuthenticAMD"; empty when unreadable
    // cpuid's family, model and stepping: one model name covers several steppings and, in a
    // virtual machine, whatever the host hides behind it. -1 when unknown.
    int cpuFamily = -1;
    int cpuModelNumber = -1;
    int cpuStepping = -1;
    unsigned cores = 0;                 // physical cores: distinct (package, core) pairs; 0 when unknown
    unsigned logicalCores = 0;          // std::thread::hardware_concurrency(); 0 when unknown
    std::string governor;               // cpu0's frequency governor; empty when the kernel shows none
    std::string kernel;                 // uname: system, release, version, machine
    std::string compiler;               // id and version, e.g. "GCC 12.2.0"
    std::string buildType;              // e.g. "Release"
    std::string flags;                  // the compiler flags of the build type, for every target
    std::string geometryFlags;          // the floating-point flags of the four tests' own target
    std::vector<std::string> libraries; // "Qt 6.4.2" and each peer library's version, once
    std::string clock = "thread_cpu_time";
    double clockResolutionNs = 0;       // clock_getres(CLOCK_THREAD_CPUTIME_ID)
    double steadyClockResolutionNs = 0; // clock_getres(CLOCK_MONOTONIC), what steady_clock reads
    double cpuShare = 1;                // CPU time over wall-clock time of the timing thread
    X87Control x87;                     // in force while the tests were timed
};

/// What /proc/cpuinfo's text says of the CPU: model name, vendor, family, model, stepping (of
/// its first processor) and the distinct physical cores. Fills only those fields.
void ReadCpuInfo(std::string_view cpuinfo, Environment& environment);

/// This build as --version names it: the version, the commit and the build type, e.g.
/// "1.1.0 (commit 4480016a1b2c, Release)"; every result's environment records the same three.
std::string BuildText();

/// This machine and this build, with what the timing itself observed.
Environment CurrentEnvironment(double cpuShare, std::uint16_t x87ControlWord);

/// What in the environment makes its timings doubtful (a busy machine, an unusual x87 control
/// word), one sentence each; empty when nothing.
std::vector<std::string> EnvironmentWarnings(const Environment& environment);

/// How two environments differ in what decides speed (the CPU's model name, vendor, family,
/// model, stepping and cores, the kernel, trilab's build, compiler, build type, flags), one
/// sentence each naming both values; empty when they match. A CPU number or a core count that
/// one run did not record (a run saved before trilab 1.1) is not a difference. `before` is
/// the old run.
std::vector<std::string> EnvironmentDifferences(const Environment& before, const Environment& after);

} // namespace analysis
