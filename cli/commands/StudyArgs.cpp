/*
 * Turns a study's options from command-line text into checked analysis::StudyOptions, and those
 * back into text that repeats the run. AddStudyOptions binds each flag to a string, so the checks
 * of lists, the user's file, single counts and products of counts wait for StudyOptionsFrom, which
 * throws a UsageError before any study work starts. A class read from --input goes to the front of
 * the class list, and StudyOptionsText skips the first entry on the strength of that. The options
 * own the user's class through a shared pointer, while their class list holds plain pointers.
 */
#include "commands/StudyArgs.h"

#include "Command.h"
#include "InputFile.h"
#include "analysis/UserClass.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <optional>
#include <sstream>

namespace cli {

namespace {

// A billion points judged take some minutes on every core, and a billion timed checks about
// as long on one; the memory stays the same whatever the counts.
constexpr std::int64_t kMaxCases = 100'000'000;
constexpr std::int64_t kMaxTimedCases = 100'000;
constexpr std::int64_t kMaxPointsInAll = 1'000'000'000;
// At 100000 timed cases and 15 repetitions, one method on one class takes 100000 x 8 x 16 =
// 12800000 checks, so 78 pairs of method and class fit and 79 do not.
constexpr std::int64_t kMaxTimedChecks = 1'000'000'000;

constexpr auto kPointsPerCase = static_cast<std::int64_t>(analysis::kPointsPerCase);

// A product of counts, or a usage error that says which bound it exceeds.
std::int64_t Bounded(const std::vector<std::int64_t>& factors, std::int64_t max, const std::string& what)
{
    std::int64_t product = 1;
    for (const std::int64_t f : factors) {
        // No value from CheckedProduct counts as over the bound. Testing after each factor keeps
        // the running product at or below max before the next multiplication.
        const std::optional<std::int64_t> next = CheckedProduct(product, f);
        if (!next || *next > max)
            throw UsageError(what + " must be at most " + std::to_string(max));
        product = *next;
    }
    return product;
}

// The user's cases, read whole: any record that cannot be read is a usage error before any
// work, whether the file is a regular one or a stream.
std::shared_ptr<const analysis::UserClass> ReadUserClass(const StudyArgs& a)
{
    InputFile file(a.input, "--input");
    std::string name = a.inputName;
    // The extension stays in a name taken from the path: data/mesh.csv gives mesh.csv.
    if (name.empty())
        name = a.input == "-" ? "stdin" : std::filesystem::path(a.input).filename().string();
    // The name must stand as one word in comma-separated lists. A file called "my cases.txt" is
    // therefore refused until --input-name gives another name, and a path that ends in a slash
    // yields an empty one.
    if (name.empty() || name == "none" || name == "all" || name.find_first_of(", \t\n") != std::string::npos)
        throw UsageError("--input-name: " + Quoted(name) +
                         " cannot name a class: no commas, blanks, all or none");
    // Comparisons key their rows by class and method name, so two classes of one name could not be
    // told apart.
    if (analysis::FindInputClass(name))
        throw UsageError("--input-name: " + Quoted(name) + " is the name of a class already: give another");
    std::optional<cases::Format> format;
    // The option's IsMember check admits only rows and wkt, so whatever is not wkt here is rows.
    // Left unset, the format is for the reader to decide.
    if (!a.inputFormat.empty())
        format = a.inputFormat == "wkt" ? cases::Format::Wkt : cases::Format::Rows;
    cases::CaseReader reader(file.Source(), format);
    analysis::UserClassReading read = analysis::ReadUserClass(reader, name, a.input);
    if (read.problem)
        throw UsageError(Where(file.Name(), *read.problem));
    if (read.userClass->points == 0)
        throw UsageError("--input: " + file.Name() + " holds no case");
    return read.userClass;
}

} // namespace

// CLI11 keeps references to the fields of `a` and writes them while parsing, so `a` must outlive
// the parse. The defaults quoted in the help are literal text and have to change together with
// those in StudyArgs.
void AddStudyOptions(CLI::App& command, StudyArgs& a)
{
    command
        .add_option("--cases", a.cases,
                    "Cases of each class, a triangle and 8 points each, judged on every core (default "
                    "100000, at most " +
                        std::to_string(kMaxCases) + ")")
        ->type_name("N");
    command
        .add_option("--timed-cases", a.timedCases,
                    "The first cases of each class timed, on one thread (default 256, at most " +
                        std::to_string(kMaxTimedCases) + ")")
        ->type_name("N");
    command
        .add_option("--repetitions", a.repetitions,
                    "Timed samples of each method and class (default 15, at most " +
                        std::to_string(kMaxRepetitions) + ")")
        ->type_name("N");
    command.add_option("--seed", a.seed, "Seed, 0 to 2^64-1 (default 1)")->type_name("SEED");
    command.add_option("--methods", a.methods, MethodsHelp("all"))->type_name("LIST");
    command
        .add_option("--classes", a.classes,
                    "Classes of input, separated by commas, all, or none beside --input (default: all): " +
                        RowNames(analysis::InputClasses()))
        ->type_name("LIST");
    // Kept so that the two options below can require it: CLI11 rejects --input-name or
    // --input-format given without --input.
    CLI::Option* input =
        command
            .add_option(
                "--input", a.input,
                "A file of cases (- for standard input), read as check --input reads one, studied as a "
                "class of its own before the others, named after the file (default: none; at most " +
                    std::to_string(analysis::kMaxUserPoints) + " points)")
            ->type_name("FILE");
    command.add_option("--input-name", a.inputName, "The name of --input's class (default: the file's name)")
        ->type_name("NAME")
        ->needs(input);
    command
        .add_option("--input-format", a.inputFormat,
                    "rows or wkt (default: the first line holding a record decides)")
        ->type_name("FORMAT")
        ->check(CLI::IsMember(std::vector<std::string>{"rows", "wkt"}))
        ->needs(input);
    command
        .add_option("--threads", a.threads,
                    "Threads to count in, 1 for none beside the main one (default: every core; at most " +
                        std::to_string(kMaxThreads) +
                        "); the counts are the same for any number, and the times are taken on one")
        ->type_name("N");
}

std::string StudyBounds()
{
    return "--cases x 8 points x the classes is at most " + std::to_string(kMaxPointsInAll) +
           "; --timed-cases x 8 points x (--repetitions + 1) x the methods x the classes is at most " +
           std::to_string(kMaxTimedChecks) + ".";
}

analysis::StudyOptions StudyOptionsFrom(const StudyArgs& a)
{
    analysis::StudyOptions o;
    o.methods = MethodList(a.methods);
    if (a.classes != "none")
        o.classes = NamedRows(a.classes, analysis::InputClasses(), "--classes", "class", "classes");
    else if (a.input.empty())
        throw UsageError("--classes none leaves no class: give --input FILE");
    if (!a.input.empty()) {
        o.userClass = ReadUserClass(a);
        // The pointer leads into the object that o.userClass owns, so it is valid only while some
        // copy of the options holds that object.
        o.classes.insert(o.classes.begin(), &o.userClass->inputClass);
    }
    o.cases = Count(a.cases, "--cases", kMaxCases);
    o.timedCases = Count(a.timedCases, "--timed-cases", kMaxTimedCases);
    o.repetitions = static_cast<std::int32_t>(Count(a.repetitions, "--repetitions", kMaxRepetitions));
    o.seed = Seed(a.seed, "--seed");
    // Zero stands for every core, and StudyOptionsText then writes no --threads.
    o.threads = a.threads.empty() ? 0 : static_cast<int>(Count(a.threads, "--threads", kMaxThreads));
    o.examples = a.examples.empty() ? 3 : static_cast<int>(Count(a.examples, "--examples", 100));
    const auto classes = static_cast<std::int64_t>(o.classes.size());
    const auto methods = static_cast<std::int64_t>(o.methods.size());
    // Called for its exception alone. The user's class is counted as if it had --cases cases; at
    // the default, each class adds 100000 x 8 = 800000 points.
    Bounded({o.cases, kPointsPerCase, classes}, kMaxPointsInAll, "--cases x 8 points x the classes");
    // Only cases that exist can be timed, hence the smaller count. The defaults give 256 x 8 x 16
    // = 32768 checks for each method and class.
    Bounded(
        {std::min(o.timedCases, o.cases), kPointsPerCase, o.repetitions + std::int64_t{1}, methods, classes},
        kMaxTimedChecks, "--timed-cases x 8 points x (--repetitions + 1) x the methods x the classes");
    return o;
}

std::string StudyOptionsText(const analysis::StudyOptions& o)
{
    // The user's class comes first and is no name that --classes accepts, so it is left out here
    // and written as --input below.
    std::vector<const analysis::InputClass*> drawn(o.classes.begin() + (o.userClass ? 1 : 0),
                                                   o.classes.end());
    auto names = [](const auto& items) {
        std::string list;
        for (const auto* item : items)
            list += (list.empty() ? "" : ",") + std::string(item->name);
        return list;
    };
    // With the user's class alone the list of names would be empty, leaving --classes without a
    // value, so "none" is written instead.
    std::string line = " --cases " + std::to_string(o.cases) + " --timed-cases " +
                       std::to_string(o.timedCases) + " --repetitions " + std::to_string(o.repetitions) +
                       " --seed " + std::to_string(o.seed) + " --methods " + names(o.methods) +
                       " --classes " + (o.classes.size() == (o.userClass ? 1u : 0u) ? "none" : names(drawn));
    if (o.userClass)
        line += " --input " + ShellQuoted(o.userClass->source) + " --input-name " +
                ShellQuoted(o.userClass->name);
    if (o.threads > 0)
        line += " --threads " + std::to_string(o.threads);
    return line;
}

} // namespace cli
