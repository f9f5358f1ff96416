// Reading back the runs that bench and study save with --format json, as a comparison needs
// them, from files that anyone may have written.

#include "saved/SavedRuns.h"

#include "Command.h"
#include "WholeFile.h"
#include "analysis/Bench.h"
#include "analysis/InputClasses.h"
#include "formats/EnvironmentJson.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace cli {

namespace {

// What the largest runs hold, so that every run bench and study save reads back while a hostile
// file costs no more to refuse than a real one costs to read. bench's largest saves its most
// points of doubles twice (as decimals and as hex floats), a pair each; study's has a row for each
// class and method, with a run's most samples in each. Values nest six deep (study's classes,
// rows and samples).
constexpr int kMaxDepth = 8;
constexpr std::size_t kMaxWarnings = 64;
constexpr std::size_t kMaxTextBytes = 4096; // a warning, a CPU model, the compiler's flags

// The comparison forms every pair of samples, so a file with millions would take gigabytes.
constexpr std::size_t kMaxSamplesPerRow = kMaxRepetitions;

// A point is an array of two values, saved twice; a row holds its samples and a few dozen others.
constexpr std::size_t kValuesOfThePoints = 2 * 3 * std::size_t{kMaxRandomPoints};
constexpr std::size_t kValuesBesideSamples = 64;
// As the program indents them, a point's copy takes under 100 bytes and a sample under 64, a
// number being at most 24 characters ("-1.2345678901234567e-300", "-0x1.065e77a343abfp-996").
constexpr std::size_t kBytesOfThePoints = 2 * 100 * std::size_t{kMaxRandomPoints};
constexpr std::size_t kBytesOfASample = 64;
// The environment, the conditions, the warnings and the rows' other values.
constexpr std::size_t kValuesOfTheRest = 4096;
constexpr std::size_t kBytesOfTheRest = 1u << 20;

// The most rows a saved run holds: study's, a row for each class and row of the table.
std::size_t MaxRows()
{
    return analysis::InputClasses().size() * analysis::MethodTable().size();
}

std::size_t MaxValues()
{
    return kValuesOfThePoints + MaxRows() * (kMaxSamplesPerRow + kValuesBesideSamples) + kValuesOfTheRest;
}

// More is not a saved run, and reading on would only fill memory.
std::size_t MaxBytes()
{
    return kBytesOfThePoints + MaxRows() * kMaxSamplesPerRow * kBytesOfASample + kBytesOfTheRest;
}

// The whole file, within what a saved run can hold.
std::string ReadFile(const std::string& path, std::string_view option)
{
    return ReadWholeFile(
        path, option, {MaxBytes(), "is larger than a saved run can be", "give the file a run was saved in"});
}

// A row's "samples_ns", or nothing where the row was not timed (bench's rows of a method that
// raised an error). A row that was timed holds at least one sample.
std::optional<analysis::NamedSamples> SamplesOf(const nlohmann::json& row, const std::string& name,
                                                const std::string& where)
{
    const auto samples = row.find("samples_ns");
    if (samples == row.end())
        return std::nullopt;
    if (!samples->is_array())
        throw UsageError(where + ": " + name + "'s samples_ns is malformed");
    if (samples->empty())
        throw UsageError(where + ": " + name + "'s samples_ns is empty; a timed row holds a sample or more");
    if (samples->size() > kMaxSamplesPerRow)
        throw UsageError(where + ": " + name + " has more than " + std::to_string(kMaxSamplesPerRow) +
                         " samples, a run's most");
    analysis::NamedSamples named{name, {}};
    for (const nlohmann::json& s : *samples) {
        if (!s.is_number() || !std::isfinite(s.get<double>()) || s.get<double>() <= 0)
            throw UsageError(where + ": " + name + "'s samples_ns holds something not a positive number");
        named.samples.push_back(s.get<double>());
    }
    return named;
}

void ReadWarnings(const nlohmann::json& json, analysis::TimedRun& run, const std::string& where)
{
    const auto warnings = json.find("warnings");
    if (warnings == json.end() || !warnings->is_array())
        return;
    if (warnings->size() > kMaxWarnings)
        throw UsageError(where + " holds more warnings than a run gives");
    for (const nlohmann::json& w : *warnings)
        if (w.is_string())
            run.warnings.push_back(w.get<std::string>());
}

// Walks a saved run's text without building anything, and stops at the first thing a run cannot
// hold: so that no deep or huge value is ever built, copied or compared. (A parse callback
// could discard values too, but nlohmann's callback parser looks for them in every parent it
// closes, which is quadratic in an array of objects.)
class SavedRunBounds : public nlohmann::json::json_sax_t {
public:
    explicit SavedRunBounds(std::string where) : where_(std::move(where)) {}

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t& text) override { return Text(text) && Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool key(string_t& text) override { return Text(text); }
    bool start_object(std::size_t) override { return Open(); }
    bool start_array(std::size_t) override { return Open(); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override
    {
        if (const auto* syntax = dynamic_cast<const nlohmann::json::parse_error*>(&e))
            error_ = where_ + " is not JSON (at byte " + std::to_string(syntax->byte) + ")";
        else { // e.g. a number beyond double's range
            const std::string what = e.what();
            error_ = where_ + " is JSON trilab-cli cannot read: " + what.substr(what.find("] ") + 2);
        }
        return false;
    }

    /// Why the walk stopped; empty when the text is within bounds.
    const std::string& Error() const { return error_; }

private:
    bool Fail(std::string_view why)
    {
        error_ = where_ + " " + std::string(why);
        return false;
    }
    bool Value() { return ++values_ <= maxValues_ || Fail("holds more values than a saved run can"); }
    bool Text(const string_t& text)
    {
        return text.size() <= kMaxTextBytes || Fail("holds a text longer than a saved run does");
    }
    bool Open()
    {
        return (++depth_ <= kMaxDepth || Fail("nests values deeper than a saved run does")) && Value();
    }
    bool Close()
    {
        --depth_;
        return true;
    }

    std::string where_;
    std::string error_;
    int depth_ = 0;
    std::size_t values_ = 0;
    std::size_t maxValues_ = MaxValues();
};

nlohmann::json ParseFile(const std::string& path, std::string_view option)
{
    const std::string text = ReadFile(path, option);
    SavedRunBounds bounds(std::string(option) + ": " + Quoted(path));
    if (!nlohmann::json::sax_parse(text, &bounds))
        throw UsageError(bounds.Error());
    return nlohmann::json::parse(text);
}

// A condition's value as compact JSON: a number, a flag, a list of numbers or a list of lists
// of numbers, as bench and study write them; anything else is not a saved run's.
std::string ConditionText(const nlohmann::json& value, const std::string& key, const std::string& where)
{
    const auto flat = [](const nlohmann::json& list) {
        return list.is_array() &&
               std::all_of(list.begin(), list.end(), [](const nlohmann::json& v) { return v.is_number(); });
    };
    const bool shaped = value.is_number() || value.is_boolean() || flat(value) ||
                        (value.is_array() && std::all_of(value.begin(), value.end(),
                                                         [&](const nlohmann::json& v) { return flat(v); }));
    if (!shaped)
        throw UsageError(where + ": its " + key + " is malformed");
    return value.dump();
}

void ReadConditions(const nlohmann::json& json, std::initializer_list<const char*> keys,
                    analysis::TimedRun& run, const std::string& where)
{
    for (const char* key : keys)
        if (const auto found = json.find(key); found != json.end())
            run.conditions[key] = ConditionText(*found, key, where);
}

// A row's name is one this build knows, and no row is named twice: what a comparison pairs rows by.
void AddRow(analysis::NamedSamples row, analysis::TimedRun& run, const std::string& where)
{
    for (const analysis::NamedSamples& earlier : run.rows)
        if (earlier.name == row.name)
            throw UsageError(where + ": " + Quoted(row.name) + " is timed twice");
    run.rows.push_back(std::move(row));
}

bool KnownMethod(std::string_view name)
{
    const auto methods = analysis::MethodTable(); // the baseline is a saved run's row too
    return std::any_of(methods.begin(), methods.end(),
                       [&](const analysis::Method& m) { return m.name == name; });
}

bool KnownClass(std::string_view name)
{
    const auto classes = analysis::InputClasses();
    return std::any_of(classes.begin(), classes.end(),
                       [&](const analysis::InputClass& c) { return c.name == name; });
}

std::string UnknownName(std::string_view kind, const std::string& name)
{
    return "unknown " + std::string(kind) + " " + InQuotes(name);
}

analysis::TimedRun StudyRunFromJson(const nlohmann::json& json, const std::string& source,
                                    std::string_view option)
{
    const std::string where = std::string(option) + ": " + Quoted(source);
    const auto classes = json.is_object() ? json.find("classes") : json.end();
    if (!json.is_object() || classes == json.end() || !classes->is_array())
        throw UsageError(where + " is not a run of 'trilab-cli study --format json'");
    analysis::TimedRun run;
    run.source = source;
    run.rowKind = "class/method";
    for (const nlohmann::json& block : *classes) {
        const auto methods = block.is_object() ? block.find("methods") : block.end();
        const std::string className = block.is_object() ? StringOr(block, "class") : std::string();
        if (className.empty() || methods == block.end() || !methods->is_array())
            throw UsageError(where + ": a class's name or methods is malformed");
        if (!KnownClass(className))
            throw UsageError(where + ": " + UnknownName("class", className));
        for (const nlohmann::json& row : *methods) {
            const std::string method = row.is_object() ? StringOr(row, "method") : std::string();
            if (method.empty())
                throw UsageError(where + ": a row of " + className + " has no method");
            if (!KnownMethod(method))
                throw UsageError(where + ": " + UnknownName("method", method));
            if (auto named = SamplesOf(row, className + "/" + method, where))
                AddRow(std::move(*named), run, where);
        }
    }
    if (run.rows.empty())
        throw UsageError(where + " holds no samples_ns: save a run with 'trilab-cli study --format json'");
    run.environment = EnvironmentFromJson(ObjectOr(json, "environment"));
    ReadConditions(json, {"seed", "timed_cases", "threads"}, run, where);
    ReadWarnings(json, run, where);
    return run;
}

analysis::TimedRun BenchRunFromJson(const nlohmann::json& json, const std::string& source,
                                    std::string_view option)
{
    const std::string where = std::string(option) + ": " + Quoted(source);
    const auto methods = json.is_object() ? json.find("methods") : json.end();
    if (!json.is_object() || methods == json.end() || !methods->is_array())
        throw UsageError(where + " is not a run of 'trilab-cli bench --format json'");
    analysis::TimedRun run;
    run.source = source;
    run.rowKind = "method";
    for (const nlohmann::json& row : *methods) {
        if (!row.is_object() || !row.contains("samples_ns"))
            continue; // a row that was not timed
        const std::string name = StringOr(row, "method");
        if (name.empty())
            throw UsageError(where + ": a row's method or samples_ns is malformed");
        if (!KnownMethod(name))
            throw UsageError(where + ": " + UnknownName("method", name));
        if (auto named = SamplesOf(row, name, where))
            AddRow(std::move(*named), run, where);
    }
    if (run.rows.empty())
        throw UsageError(where + " holds no samples_ns: save a run with 'trilab-cli bench --format json'");
    run.environment = EnvironmentFromJson(ObjectOr(json, "environment"));
    ReadConditions(json, {"triangle", "points", "checks", "moving_point"}, run, where);
    run.conditions.emplace("moving_point", "false"); // saved before bench could move the point
    ReadWarnings(json, run, where);
    return run;
}

} // namespace

SavedRunLimits SavedRunMost()
{
    return {MaxBytes(), kMaxDepth, MaxValues(), kMaxWarnings};
}

analysis::TimedRun ReadSavedStudy(const std::string& path, std::string_view option)
{
    return StudyRunFromJson(ParseFile(path, option), path, option);
}

analysis::TimedRun ReadSavedBench(const std::string& path, std::string_view option)
{
    return BenchRunFromJson(ParseFile(path, option), path, option);
}

} // namespace cli
