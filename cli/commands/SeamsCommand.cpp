// trilab-cli seams: a mesh from a file, and per method how many of its points no triangle claims
// (cracks), two or more do (overlaps) or exactly one does.

#include "Command.h"
#include "InputFile.h"
#include "MeshInput.h"
#include "WholeFile.h"
#include "analysis/Mesh.h"
#include "analysis/Threads.h"
#include "cases/CaseReader.h"
#include "formats/Columns.h"
#include "geometry/RealNumbers.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>

namespace cli {

namespace {

// The upper bounds Seams passes to Count for --points and --examples. The help texts are built
// from the same constants, so a change here reaches both the check and the help.
constexpr std::int64_t kMaxPoints = 100'000'000;
constexpr std::int64_t kMaxExamples = 1'000;
// 65,536 points are held at once, so the memory for a user's points doesn't grow with the length
// of the input. The last, shorter chunk is asked after the reading loop.
constexpr std::size_t kInputChunk = std::size_t{1} << 16; // a user's points asked at a time

// The options as typed. The counts and the seed stay text until Seams parses them, so their ranges
// are checked there and not by the option parser. The defaults for points, seed and examples are
// repeated by hand in the help texts of AddSeamsCommand and must be changed together with them. An
// empty threads becomes 0 in Seams, and an empty formatOfMesh leaves the choice to the file's
// name.
struct SeamsArgs {
    std::string mesh;
    std::string formatOfMesh;
    std::string points = "100000";
    std::string seed = "1";
    std::string examples = "3";
    std::string methods = "all";
    std::string threads;
    OutputFormat format = OutputFormat::Table;
    std::string input; // a file of points, or "-" for standard input; empty: sampled points
    std::string inputFormat;
};

// The whole file, refused beyond the bound before it fills memory.
std::string ReadMeshText(const std::string& path, std::string_view command)
{
    // The shift by 20 turns bytes into whole MiB, rounding down.
    const std::string tooLarge =
        "is larger than a mesh file may be (" + std::to_string(analysis::kMaxMeshBytes >> 20) + " MiB)";
    return ReadWholeFile(path, command,
                         {static_cast<std::size_t>(analysis::kMaxMeshBytes), tooLarge, "give a mesh's file"});
}

// A coordinate as check reads it back to the same double: the integer, the decimal where it is
// exact, else the hex float.
std::string Argument(double v, bool integers)
{
    // The cast drops any fraction, so this branch is for values known to be integers; callers pass
    // the example's own integers flag.
    if (integers)
        return std::to_string(static_cast<std::int64_t>(v));
    // Two things must hold before the decimal is used: its text equals the double exactly, and the
    // sign survives. 0.5 passes; the double nearest 0.1 isn't exactly 0.1, so it goes out as a hex
    // float. The sign bits are compared because -0.0 == 0.0 would hide a lost minus sign.
    const std::string decimal = analysis::ShortestDecimal(v);
    const geometry::RealReading back = geometry::ReadReal(decimal);
    return back.Ok() && back.exact && std::signbit(v) == std::signbit(back.value) ? decimal
                                                                                  : geometry::HexFloat(v);
}

// `trilab-cli check` of one triangle at the point, for the method, in the run the point was
// asked in: a user's point asked at doubles is written so that check does not read all eight
// as integers.
std::string CheckLine(const analysis::Mesh& mesh, const analysis::Method& method, std::int32_t triangle,
                      const analysis::SeamExample& e, bool userPoint)
{
    std::string line = "trilab-cli check --methods " + std::string(method.name);
    // Stays true only if check would read all six triangle coordinates as integers. It is worked
    // out from the written text, not from mesh.integers, because the text is all that check will
    // see.
    bool integers = true;
    for (const double v : mesh.RealTriangleOf(static_cast<std::size_t>(triangle))) {
        line += " " + Argument(v, e.integers);
        integers = integers && cases::ReadNumber(Argument(v, e.integers)).integer;
    }
    // Suppose the triangle is written 0 0 4 0 0 4 and a user's point, asked at doubles, comes out
    // as 1 and 1. All eight texts then read as integers and check would use the integer forms, so
    // the point is written 1.0 1.0. If any one of the eight already reads as a non-integer,
    // nothing is added. A sampled point is left as it is.
    std::string x = Argument(e.at.x, e.integers), y = Argument(e.at.y, e.integers);
    if (userPoint && !e.integers && integers && cases::ReadNumber(x).integer &&
        cases::ReadNumber(y).integer) {
        x += ".0";
        y += ".0";
    }
    return line + " " + x + " " + y;
}

// One method's line of results. The counts are a copy, but method and input are borrowed, so what
// they point at must outlive the rows. input is the same pointer in each row of a run and is null
// for sampled points; the columns of InputColumns dereference it without a test.
struct Row {
    const analysis::Method* method;
    analysis::SeamCounts counts;
    const analysis::MeshInputSeams* input = nullptr; // a user's points: those counted apart
};

// A count with its percentage: the cell's value is the bare number and its text is for reading. 3
// of 8 gives "3 (37.500%)". Exactly 0 and exactly 100 are written without decimals, so "0%" means
// none at all, while 1 of 100,000,000 shows as "0.000%". With no points the share is 0, which
// avoids dividing by zero.
Cell Share(std::int64_t n, std::int64_t of)
{
    const double share = of == 0 ? 0.0 : 100.0 * static_cast<double>(n) / static_cast<double>(of);
    std::ostringstream text;
    text << std::fixed << std::setprecision(share == 0 || share == 100 ? 0 : 3) << share << "%";
    return {n, std::to_string(n) + " (" + text.str() + ")"};
}

// Each column gives its table heading, then its name in CSV and JSON, then a function that makes
// the cell, and for some an alignment. An empty heading keeps a column out of the table and an
// empty name keeps it out of CSV and JSON. That is how the boundary rule appears as a field of its
// own in the data, but as a mark on the method's name and a closing "rule" column in the table.
std::vector<Column<Row>> Columns()
{
    return {{"method", "method",
             [](const Row& r) {
                 return Cell{std::string(r.method->name),
                             std::string(r.method->name) + std::string(analysis::Mark(r.method->boundary))};
             },
             kLeft},
            {"", "boundary",
             [](const Row& r) {
                 return Cell{std::string(analysis::Describe(r.method->boundary)), ""};
             }},
            {"points", "points",
             [](const Row& r) {
                 return Cell{r.counts.points, std::to_string(r.counts.points)};
             }},
            {"cracks", "cracks", [](const Row& r) { return Share(r.counts.cracks, r.counts.points); }},
            {"overlaps", "overlaps", [](const Row& r) { return Share(r.counts.overlaps, r.counts.points); }},
            {"watertight", "watertight",
             [](const Row& r) { return Share(r.counts.watertight, r.counts.points); }},
            {"rule", "",
             [](const Row& r) {
                 // The value is null because this column has no name in CSV or JSON; only its text
                 // is used.
                 return Cell{nullptr, std::string(analysis::Describe(r.method->boundary)) +
                                          (r.counts.Watertight() ? ", watertight" : "")};
             },
             kLeft}};
}

// With a user's points, CSV and JSON add those counted apart: the same for every method, which
// the table says once, above it.
std::vector<Column<Row>> InputColumns()
{
    // Safe to use only when the rows carry a non-null input, so callers choose between this and
    // Columns by run.input.
    std::vector<Column<Row>> columns = Columns();
    columns.push_back({"", "outside", [](const Row& r) { return Cell{r.input->outside, ""}; }});
    columns.push_back({"", "outline", [](const Row& r) { return Cell{r.input->outline, ""}; }});
    return columns;
}

// What a run of seams gives, sampled or from a user's points, for its output.
struct SeamsRun {
    // The mesh belongs to Seams and is only borrowed here, so a run must not outlive that call.
    const analysis::Mesh* mesh;
    analysis::MeshFormat format;
    std::vector<const analysis::Method*> methods;
    // Tied to methods by position: counts[m] belongs to methods[m], and an example's method is an
    // index into the same list. Reordering methods after the count would put results under the
    // wrong names.
    analysis::MeshSeams seams;
    // Non-null is also the switch the output functions test to tell a user's points from sampled
    // ones. It points at a local of SeamsInput, so the output has to be written before that
    // function returns.
    const analysis::MeshInputSeams* input = nullptr; // a user's points
    std::string inputName;
    std::optional<cases::Format> inputFormat;
};

// An example's check lines, one for each triangle it names.
std::vector<std::string> ExampleLines(const SeamsRun& run, const analysis::SeamExample& e)
{
    std::vector<std::string> lines;
    for (const std::int32_t t : e.triangles)
        lines.push_back(CheckLine(*run.mesh, *run.methods[e.method], t, e, run.input != nullptr));
    return lines;
}

// Only zero claims is tested, so any other number is called an overlap. This relies on examples
// being kept for cracks and overlaps alone.
const char* Kind(const analysis::SeamExample& e)
{
    return e.claims == 0 ? "crack" : "overlap";
}

// The whole result as one object. With a user's points an "input" object takes the place of
// "points" and "seed", whose arguments are then unused.
nlohmann::json SeamsJson(const SeamsArgs& a, const SeamsRun& run, const std::vector<Row>& rows,
                         std::int64_t points, std::uint64_t seed)
{
    const analysis::Mesh& mesh = *run.mesh;
    const bool user = run.input != nullptr;
    nlohmann::json j{{"mesh",
                      {{"file", a.mesh},
                       {"format", analysis::Describe(run.format)},
                       {"vertices", mesh.vertices.size()},
                       {"triangles", mesh.triangles.size()},
                       {"shared_edges", mesh.shared.size()},
                       {"inner_vertices", mesh.inner.size()},
                       {"integers", mesh.integers}}}};
    if (user) {
        const analysis::MeshInputSeams& in = *run.input;
        // A reader that settled on no format gives null here, so the key is present either way.
        j["input"] = {{"file", run.inputName},
                      {"format", run.inputFormat ? nlohmann::json(cases::Describe(*run.inputFormat))
                                                 : nlohmann::json()},
                      {"points", in.read},
                      {"inside", in.read - in.outside - in.outline},
                      {"outside", in.outside},
                      {"outline", in.outline},
                      {"integers", in.integers}};
    } else {
        j["points"] = points;
        j["seed"] = seed;
    }
    j["results"] = JsonRows<Row>(user ? InputColumns() : Columns(), rows);
    j["examples"] = nlohmann::json::array();
    for (const analysis::SeamExample& e : run.seams.examples) {
        nlohmann::json example{
            {"method", run.methods[e.method]->name}, {"kind", Kind(e)}, {"point", e.point}};
        if (user)
            example["line"] = e.line;
        // Coordinates are written as strings, in the form Argument gives, so that no JSON number
        // parser can round them. They don't carry the ".0" that CheckLine may add, so the commands
        // are what to run to repeat a case.
        example["x"] = Argument(e.at.x, e.integers);
        example["y"] = Argument(e.at.y, e.integers);
        example["claims"] = e.claims;
        example["commands"] = ExampleLines(run, e);
        j["examples"].push_back(std::move(example));
    }
    return j;
}

// The lines above the table: the mesh, and the points asked.
std::string Heading(const SeamsArgs& a, const SeamsRun& run, std::int64_t points, std::uint64_t seed)
{
    const analysis::Mesh& mesh = *run.mesh;
    std::ostringstream heading;
    heading << a.mesh << ": " << mesh.triangles.size() << " triangles, " << mesh.vertices.size()
            << " vertices, " << mesh.shared.size() << " shared edges, " << mesh.inner.size()
            << " vertices inside, " << (mesh.integers ? "integers" : "doubles") << "\n";
    if (run.input) {
        const analysis::MeshInputSeams& in = *run.input;
        // Points outside or on the outline are taken off first, because the promise of exactly one
        // triangle holds only for the rest.
        const std::int64_t inside = in.read - in.outside - in.outline;
        heading << run.inputName << ": " << in.read << " points"
                << (run.inputFormat ? " (" + std::string(cases::Describe(*run.inputFormat)) + ")" : "")
                << ", " << inside << " in the mesh, each should be in exactly one triangle";
        // The split is given only for an integer mesh, since on any other mesh each point is asked
        // at doubles. The subtraction treats in.integers as a count among the inside points.
        if (mesh.integers)
            heading << " (" << in.integers << " asked with the integer forms, " << inside - in.integers
                    << " at doubles)";
        heading << "\nnot counted: " << in.outside << " outside the mesh and " << in.outline
                << " on its outline (an edge of one triangle only)\n\n";
    } else {
        heading
            << points << " points (seed " << seed
            << "): on shared edges, at vertices inside and inside triangles; each should be in exactly one "
               "triangle\n\n";
    }
    return heading.str();
}

// The lines below the table: each example, with the check of each of its triangles.
std::string ExamplesText(const SeamsRun& run, OutputFormat format)
{
    std::ostringstream text;
    // The blank line sets the examples apart from a plain table. It is left out when there are no
    // examples, so the output doesn't end in an empty line.
    if (!run.seams.examples.empty() && format == OutputFormat::Table)
        text << "\n";
    for (const analysis::SeamExample& e : run.seams.examples) {
        text << run.methods[e.method]->name << ": " << Kind(e) << " at " << Argument(e.at.x, e.integers)
             << " " << Argument(e.at.y, e.integers);
        if (run.input)
            text << ", line " << e.line;
        text << " (claimed " << e.claims << " times)\n";
        for (const std::string& line : ExampleLines(run, e))
            text << "  " << line << "\n";
    }
    return text.str();
}

// Writes one finished run in the chosen format. JSON holds everything in one document, CSV has
// just the rows so that it stays parseable, and the remaining formats put the heading above the
// table and the examples below it. Sampled and user runs both end here.
int WriteSeams(const SeamsArgs& a, const SeamsRun& run, std::int64_t points, std::uint64_t seed, Streams io)
{
    std::vector<Row> rows;
    for (std::size_t m = 0; m < run.methods.size(); ++m)
        rows.push_back({run.methods[m], run.seams.counts[m], run.input});
    if (a.format == OutputFormat::Json) {
        // With the replace handler, bytes that aren't valid UTF-8, as a file name may hold, become
        // replacement characters; the default handler would throw and lose the whole output.
        io.out << SeamsJson(a, run, rows, points, seed)
                      .dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
               << "\n";
        return kExitOk;
    }
    const std::vector<Column<Row>> columns = run.input ? InputColumns() : Columns();
    if (a.format == OutputFormat::Csv) {
        WriteCsvRows<Row>(columns, rows, io.out);
        return kExitOk;
    }
    WriteTextLines(Heading(a, run, points, seed), a.format, io.out);
    WriteTableRows<Row>(columns, rows, io.out, a.format);
    WriteTextLines(ExamplesText(run, a.format), a.format, io.out);
    return kExitOk;
}

// The user's points, read as they come and asked a chunk at a time. A regular file is read
// twice, first for its problems, so that a bad line is a usage error before anything runs; on a
// stream it ends the run.
int SeamsInput(const SeamsArgs& a, SeamsRun& run, std::int64_t examples, int threads, Streams io)
{
    // No name leaves the format for the reader to decide. Testing for "wkt" alone is enough
    // because the option's check admits just rows and wkt.
    const std::optional<cases::Format> named =
        a.inputFormat.empty()
            ? std::nullopt
            : std::optional(a.inputFormat == "wkt" ? cases::Format::Wkt : cases::Format::Rows);
    InputFile file(a.input, "seams: --input");
    run.inputName = file.Name();
    if (file.Regular()) {
        // The first pass has a reader of its own, and the one that feeds the asker is made after
        // the rewind, so no line count or detected format carries over.
        cases::CaseReader check(file.Source(), named, {}, cases::Records::Points);
        cases::Problem problem;
        if (check.Skim(problem) == cases::CaseReader::Status::Problem) {
            io.err << "trilab-cli: " << Where(file.Name(), problem) << "\n";
            return kExitUsage;
        }
        file.Rewind();
    }
    cases::CaseReader reader(file.Source(), named, {}, cases::Records::Points);
    analysis::MeshAsker asker(*run.mesh, run.methods, examples);
    // Set inside the lambda and read after it, because the lambda's return value carries no
    // outcome.
    std::optional<cases::Problem> failed;
    // Reading and asking both happen inside this call, so the thread setting covers each Add.
    analysis::WithThreads(threads, [&] {
        std::vector<analysis::MeshInputPoint> chunk;
        chunk.reserve(kInputChunk);
        cases::Case c;
        cases::Problem problem;
        for (;;) {
            const cases::CaseReader::Status status = reader.Next(c, problem);
            if (status == cases::CaseReader::Status::Problem) {
                failed = problem;
                break;
            }
            if (status == cases::CaseReader::Status::End)
                break;
            // A case has eight numbers, the triangle in 0 to 5 and the point in 6 and 7; for
            // records of points just the last two are used. The integers flag selects the kind of
            // forms the point is asked with, and the line lets an example name where it came from.
            chunk.push_back({{c.coordinates[6], c.coordinates[7]}, c.integers, c.line});
            if (chunk.size() == kInputChunk) {
                asker.Add(chunk);
                chunk.clear();
            }
        }
        // Asks what is left over, which may be an empty chunk when the number of points is a
        // multiple of kInputChunk. It also runs after a problem, but the results are then dropped.
        asker.Add(chunk);
        return 0;
    });
    // Nothing has been written to the output yet, so a run that fails midway leaves an error
    // message and no partial table.
    if (failed) {
        io.err << "trilab-cli: " << Where(file.Name(), *failed) << "\n";
        return kExitFailure;
    }
    // Must stay alive until WriteSeams returns, since run.input and each row point at it.
    const analysis::MeshInputSeams result = asker.Result();
    run.seams = result.seams;
    run.input = &result;
    // Asked after the reading is done, because without --input-format the format is known only
    // once a line with a point has been seen.
    run.inputFormat = reader.InUse();
    return WriteSeams(a, run, 0, 0, io);
}

// Runs the command: the numeric options are parsed before the mesh is opened, so a mistyped number
// is reported without reading a large file. The mesh is then read and checked once, and either
// SeamsInput asks the user's points or CountMeshSeams samples its own. With a user's points the
// --points and --seed texts are not even parsed.
int Seams(const SeamsArgs& a, Streams io)
{
    const std::vector<const analysis::Method*> methods = MethodList(a.methods);
    const bool user = !a.input.empty();
    const std::int64_t points = user ? 0 : Count(a.points, "--points", kMaxPoints);
    const std::uint64_t seed = user ? 0 : Seed(a.seed, "--seed");
    // "0" is taken before Count sees it, so asking for no examples doesn't depend on the range
    // Count accepts.
    const std::int64_t examples = a.examples == "0" ? 0 : Count(a.examples, "--examples", kMaxExamples);
    const int threads = a.threads.empty() ? 0 : static_cast<int>(Count(a.threads, "--threads", kMaxThreads));
    const analysis::MeshFormat format = MeshFormatOf(a.mesh, a.formatOfMesh, "seams");
    const analysis::Mesh mesh = ReadMesh(a.mesh, format, "seams");
    SeamsRun run{&mesh, format, methods, {}, nullptr, {}, {}};
    if (user)
        return SeamsInput(a, run, examples, threads, io);
    run.seams = analysis::WithThreads(
        threads, [&] { return analysis::CountMeshSeams(mesh, methods, seed, points, examples); });
    return WriteSeams(a, run, points, seed, io);
}

} // namespace

// An explicit format name wins over the file's extension, so a mesh called shape.txt can be read
// with "off". Any non-empty name other than obj and off is taken as WKT, so callers must restrict
// the names beforehand, as the option's check does here. With neither a name nor a known extension
// it throws a UsageError.
analysis::MeshFormat MeshFormatOf(const std::string& path, const std::string& formatName,
                                  std::string_view command)
{
    std::optional<analysis::MeshFormat> format;
    if (!formatName.empty())
        format = formatName == "obj"   ? analysis::MeshFormat::Obj
                 : formatName == "off" ? analysis::MeshFormat::Off
                                       : analysis::MeshFormat::Wkt;
    else
        format = analysis::FormatOfName(path);
    if (!format)
        throw UsageError(std::string(command) + ": " + Quoted(path) +
                         ": the format is not in the name (.obj, .off, .wkt); give --mesh-format");
    return *format;
}

// Reads, parses and checks in one chain, so a caller receives only a mesh that CheckMesh has
// passed. A MeshError from parsing or checking becomes a one-line UsageError; other exceptions,
// such as those from reading the file, pass through unchanged.
analysis::Mesh ReadMesh(const std::string& path, analysis::MeshFormat format, std::string_view command)
{
    try {
        return analysis::CheckMesh(analysis::ReadMeshFile(ReadMeshText(path, command), format, path), path);
    } catch (const analysis::MeshError& e) {
        throw UsageError(OneLine(e.what()));
    }
}

CommandRun AddSeamsCommand(CLI::App& app)
{
    // Shared because the options write into these fields when the command line is parsed, after
    // this function has returned. The returned function holds a copy of the pointer, which keeps
    // the fields alive until the command runs.
    auto a = std::make_shared<SeamsArgs>();
    CLI::App* seams = app.add_subcommand(
        "seams",
        "A triangle mesh from a file: per method, the points no triangle claims (cracks) or two claim "
        "(overlaps)");
    seams
        ->add_option(
            "MESH", a->mesh,
            "The mesh: Wavefront OBJ (v x y [z], f i j k), OFF, or WKT (TIN, MULTIPOLYGON or POLYGON "
            "of triangles), z dropped; at most " +
                std::to_string(analysis::kMaxMeshBytes >> 20) + " MiB, " +
                std::to_string(analysis::kMaxMeshVertices) + " vertices and " +
                std::to_string(analysis::kMaxMeshTriangles) + " triangles")
        ->type_name("FILE")
        ->required();
    seams
        ->add_option("--mesh-format", a->formatOfMesh, "obj, off or wkt (default: from the name's extension)")
        ->type_name("FORMAT")
        ->check(CLI::IsMember(std::vector<std::string>{"obj", "off", "wkt"}));
    // Kept, like the seed option, so that --input can exclude it: a sample size or seed beside a
    // user's points is refused by the parser instead of being silently ignored.
    CLI::Option* pointsOption =
        seams
            ->add_option(
                "--points", a->points,
                "Points to ask (default 100000, at most " + std::to_string(kMaxPoints) +
                    "): in turn on a shared edge, at a vertex inside the mesh, and at random inside a "
                    "triangle")
            ->type_name("N");
    CLI::Option* seedOption =
        seams->add_option("--seed", a->seed, "Seed, 0 to 2^64-1 (default 1); point i from stream i")
            ->type_name("SEED");
    seams
        ->add_option("--examples", a->examples,
                     "Cracks and overlaps shown per method, each as the check of its triangles (default 3, "
                     "0 to " +
                         std::to_string(kMaxExamples) + ")")
        ->type_name("N");
    CLI::Option* input =
        seams
            ->add_option(
                "--input", a->input,
                "Ask the mesh at the points of FILE (- for standard input) instead: rows of PX PY split by "
                "spaces, tabs or commas, with an optional header, # comments and blank lines, or WKT POINT "
                "and MULTIPOINT lines; numbers as check reads them, lines of at most 1 MiB. A point outside "
                "the mesh or on its outline (an edge of one triangle only) is counted apart, in no share; "
                "each example names its point's line (default: none, the points --points samples)")
            ->type_name("FILE")
            ->excludes(pointsOption)
            ->excludes(seedOption);
    // Depends on --input, so a format given without a file of points is an error.
    seams
        ->add_option("--input-format", a->inputFormat,
                     "rows or wkt (default: the first line holding a point decides); a line in the other "
                     "format is an error")
        ->type_name("FORMAT")
        ->check(CLI::IsMember(std::vector<std::string>{"rows", "wkt"}))
        ->needs(input);
    seams->add_option("--methods", a->methods, MethodsHelp("all"))->type_name("LIST");
    seams->add_option("--threads", a->threads, ThreadsHelp())->type_name("N");
    AddFormatOption(*seams, a->format, kTableFormats);
    seams->footer(
        "The mesh is checked first: vertices with the same x and y are one, found exactly; a degenerate or "
        "repeated triangle, an edge in three triangles, and an edge two triangles traverse the same way or "
        "from the same side (inconsistent orientation) are errors naming the file and line. A mesh of 32-bit "
        "integers is asked at lattice points with the integer forms of the methods, any other at doubles; "
        "with --input, a point of two 32-bit integers on such a mesh is asked with the integer forms and "
        "any other point at doubles. A bad line of a regular --input file is an error before anything runs; "
        "on a pipe it ends the run with exit status 1. "
        "Each point asks the triangles whose box, widened by an eighth of its size, holds it, found by a "
        "uniform grid.");
    // The arguments are read when the function is called, not here, where they still hold their
    // defaults.
    return [a](Streams io) { return Seams(*a, io); };
}

} // namespace cli
