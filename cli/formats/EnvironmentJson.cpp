// The environment as a result's JSON holds it and as a table's header shows it, and JSON
// written so that no text in it can make the writing fail.

#include "formats/EnvironmentJson.h"

#include <charconv>
#include <iomanip>
#include <sstream>

namespace cli {

namespace {

// The prefix goes out before setw, because setw pads the next item written and would otherwise be
// spent on "0x". The word 895 gives "0x037f": three hex digits, filled with a zero to four.
std::string Hex(std::uint16_t word)
{
    std::ostringstream text;
    text << "0x" << std::hex << std::setw(4) << std::setfill('0') << word;
    return text.str();
}

} // namespace

std::string JsonText(const nlohmann::json& json)
{
    // The third argument leaves UTF-8 text as it is instead of escaping it to ASCII. The library's
    // default error handler would throw on a malformed byte.
    return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json EnvironmentJson(const analysis::Environment& e)
{
    // An empty text is written as null, which StringOr reads back as "", so an unknown value
    // survives the round trip.
    const auto textOrNull = [](const std::string& text) {
        return text.empty() ? nlohmann::json() : nlohmann::json(text);
    };
    // Zero is a real family, model number or stepping, so a negative number stands for unknown
    // here. It comes back from null as -1.
    const auto numberOrNull = [](long number) {
        return number < 0 ? nlohmann::json() : nlohmann::json(number);
    };
    // The library makes an object of a list whose items are all pairs that start with a string, so
    // each entry must keep that shape. A new field also needs its line in EnvironmentFromJson. Of
    // the x87 object, that function reads back the control word alone.
    return {
        {"recorded_utc", e.recordedUtc},
        {"host", textOrNull(e.host)},
        {"trilab", {{"version", e.trilabVersion}, {"commit", textOrNull(e.trilabCommit)}}},
        {"cpu",
         {{"model", textOrNull(e.cpuModel)},
          {"vendor", textOrNull(e.cpuVendor)},
          {"family", numberOrNull(e.cpuFamily)},
          {"model_number", numberOrNull(e.cpuModelNumber)},
          {"stepping", numberOrNull(e.cpuStepping)},
          {"cores", e.cores == 0 ? nlohmann::json() : nlohmann::json(e.cores)},
          {"logical_cores", e.logicalCores},
          {"governor", textOrNull(e.governor)}}},
        {"kernel", textOrNull(e.kernel)},
        {"compiler",
         {{"id", e.compiler},
          {"build_type", e.buildType},
          {"flags", e.flags},
          {"geometry_flags", e.geometryFlags}}},
        {"libraries", e.libraries},
        {"clock",
         {{"name", e.clock},
          {"resolution_ns", e.clockResolutionNs},
          {"steady_clock_resolution_ns", e.steadyClockResolutionNs}}},
        {"cpu_share", e.cpuShare},
        {"x87",
         {{"control_word", Hex(e.x87.word)},
          {"precision", e.x87.Precision()},
          {"rounding", e.x87.Rounding()}}},
    };
}

// A key that is missing and a value of the wrong type are treated alike, so a damaged or older run
// still gives an Environment rather than an exception. The library's find returns end() on a value
// that is not an object, so that case needs no check either.
analysis::Environment EnvironmentFromJson(const nlohmann::json& json)
{
    analysis::Environment e;
    e.recordedUtc = StringOr(json, "recorded_utc");
    e.host = StringOr(json, "host");
    const nlohmann::json& trilab = ObjectOr(json, "trilab");
    e.trilabVersion = StringOr(trilab, "version");
    e.trilabCommit = StringOr(trilab, "commit");
    const nlohmann::json& cpu = ObjectOr(json, "cpu");
    e.cpuModel = StringOr(cpu, "model");
    e.cpuVendor = StringOr(cpu, "vendor");
    // Absent from runs saved before 1.1, and null when unknown: both read as unknown.
    const auto count = [&cpu](const char* key, double otherwise) {
        const double n = NumberOr(cpu, key, otherwise);
        // The range is checked before the cast, since converting a double that does not fit an int
        // is undefined. A fraction is cut off, and 2e6 or -5 gives `otherwise`.
        return n >= 0 && n < 1e6 ? static_cast<int>(n) : static_cast<int>(otherwise);
    };
    e.cpuFamily = count("family", -1);
    e.cpuModelNumber = count("model_number", -1);
    e.cpuStepping = count("stepping", -1);
    e.cores = static_cast<unsigned>(count("cores", 0));
    e.logicalCores = static_cast<unsigned>(count("logical_cores", 0));
    e.governor = StringOr(cpu, "governor");
    e.kernel = StringOr(json, "kernel");
    const nlohmann::json& compiler = ObjectOr(json, "compiler");
    e.compiler = StringOr(compiler, "id");
    e.buildType = StringOr(compiler, "build_type");
    e.flags = StringOr(compiler, "flags");
    e.geometryFlags = StringOr(compiler, "geometry_flags");
    // Items that are not strings are skipped, and the rest keep their order.
    if (const auto libraries = json.find("libraries"); libraries != json.end() && libraries->is_array())
        for (const nlohmann::json& library : *libraries)
            if (library.is_string())
                e.libraries.push_back(library.get<std::string>());
    const nlohmann::json& clock = ObjectOr(json, "clock");
    e.clock = StringOr(clock, "name");
    e.clockResolutionNs = NumberOr(clock, "resolution_ns", 0);
    e.steadyClockResolutionNs = NumberOr(clock, "steady_clock_resolution_ns", 0);
    e.cpuShare = NumberOr(json, "cpu_share", 0);
    // As Hex() writes it, "0x037f"; anything else reads as 0.
    const std::string text = StringOr(ObjectOr(json, "x87"), "control_word");
    // A view into `text`, which must outlive it.
    std::string_view word = text;
    if (!word.empty()) {
        // from_chars does not accept a "0x" prefix in base 16, so it is removed first.
        if (word.starts_with("0x") || word.starts_with("0X"))
            word.remove_prefix(2);
        std::uint16_t value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
        // The whole text must be used up: "0x037f" gives 895, while "0x037fz" stops early and
        // "0x1037f" overflows 16 bits, so both give 0.
        e.x87.word = error == std::errc{} && end == word.data() + word.size() ? value : 0;
    }
    return e;
}

std::string EnvironmentLine(const analysis::Environment& e)
{
    std::ostringstream line;
    line << (e.cpuModel.empty() ? "unknown CPU" : e.cpuModel);
    // The three numbers identify the CPU together, so one unknown number drops the whole group.
    if (e.cpuFamily >= 0 && e.cpuModelNumber >= 0 && e.cpuStepping >= 0)
        line << " (family " << e.cpuFamily << ", model " << e.cpuModelNumber << ", stepping " << e.cpuStepping
             << ")";
    if (e.cores != 0)
        line << ", " << e.cores << " cores";
    line << ", " << e.logicalCores << " logical cores";
    if (!e.governor.empty())
        line << " (" << e.governor << ")";
    // Keeps the first two words: in "Linux 6.1.0 #1 SMP" the spaces are at 5 and 11, so "Linux
    // 6.1.0" remains. With fewer than two spaces the search ends in npos and the text stays whole.
    const std::string kernel = e.kernel.substr(0, e.kernel.find(' ', e.kernel.find(' ') + 1));
    line << ", " << kernel << "; " << e.compiler << ", " << e.buildType;
    if (!e.flags.empty())
        line << " " << e.flags;
    line << "; x87 " << e.x87.Precision() << ", " << e.x87.Rounding();
    return line.str();
}

std::string StringOr(const nlohmann::json& json, const char* key)
{
    const auto found = json.find(key);
    return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
}

double NumberOr(const nlohmann::json& json, const char* key, double otherwise)
{
    // Integers and floating-point values both count as numbers, but a number written as a string
    // does not.
    const auto found = json.find(key);
    return found != json.end() && found->is_number() ? found->get<double>() : otherwise;
}

const nlohmann::json& ObjectOr(const nlohmann::json& json, const char* key)
{
    // Static because a reference to it is returned. Otherwise the result points into `json`, so
    // the caller must keep that alive and not pass a temporary whose result it stores.
    static const nlohmann::json empty = nlohmann::json::object();
    const auto found = json.find(key);
    return found != json.end() && found->is_object() ? *found : empty;
}

} // namespace cli
