// trilab-cli seams: a mesh from a file, and per method how many of its points no triangle claims
// (cracks), two or more do (overlaps) or exactly one does.

#include "Columns.h"
#include "Command.h"
#include "WholeFile.h"
#include "MeshInput.h"
#include "analysis/Mesh.h"
#include "analysis/Threads.h"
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

// Asks the points of a mesh file of several methods and reports, as a table, CSV or JSON, how
// often no triangle or more than one claims a point. The lambda from AddSeamsCommand calls Seams,
// which parses the numbers, settles the format with MeshFormatOf, loads the mesh with ReadMesh and
// then counts. The counts become rows that one column list renders in each format, and each
// example becomes check command lines that repeat it. MeshFormatOf and ReadMesh sit outside the
// unnamed namespace and take the command's name for their error messages.
constexpr std::int64_t kMaxPoints = 100'000'000;
constexpr std::int64_t kMaxExamples = 1'000;

// Numbers stay text here and are parsed in Seams, so a bad one is reported by Count or Seed, and
// the defaults pass through the same parsing. An empty formatOfMesh means the file's name decides;
// empty threads becomes 0, no number asked for.
struct SeamsArgs {
    std::string mesh;
    std::string formatOfMesh;
    std::string points = "100000";
    std::string seed = "1";
    std::string examples = "3";
    std::string methods = "all";
    std::string threads;
    OutputFormat format = OutputFormat::Table;
};

// The whole file, refused beyond the bound before it fills memory.
std::string ReadMeshText(const std::string& path, std::string_view command)
{
    // Shifting right by 20 divides by 1048576, so the bound is shown in whole MiB: 67108864 bytes
    // would read as 64.
    const std::string tooLarge =
        "is larger than a mesh file may be (" + std::to_string(analysis::kMaxMeshBytes >> 20) + " MiB)";
    return ReadWholeFile(path, command,
                         {static_cast<std::size_t>(analysis::kMaxMeshBytes), tooLarge, "give a mesh's file"});
}

// A coordinate as check reads it back to the same double: the integer, the decimal where it is
// exact, else the hex float.
std::string Argument(double v, bool integers)
{
    // The coordinates of an integer mesh are whole numbers held in doubles, so the cast drops
    // nothing; std::to_string on the double itself would append six decimals.
    if (integers)
        return std::to_string(static_cast<std::int64_t>(v));
    // 0.5 is exactly a double and stays 0.5. 0.1 is not, though it reads back as the nearest
    // double, so it goes out as a hex float. The sign bits are compared because -0.0 == 0.0, and a
    // lost minus would not show in a comparison of values.
    const std::string decimal = analysis::ShortestDecimal(v);
    const geometry::RealReading back = geometry::ReadReal(decimal);
    return back.Ok() && back.exact && std::signbit(v) == std::signbit(back.value) ? decimal
                                                                                  : geometry::HexFloat(v);
}

// `trilab-cli check` of one triangle at the point, for the method.
std::string CheckLine(const analysis::Mesh& mesh, const analysis::Method& method, std::int32_t triangle,
                      analysis::RealPoint at)
{
    // The order of the arguments matters: the triangle's six coordinates come first, corner by
    // corner, then the point's x and y. Only the one method is named, so the check answers for the
    // method whose crack or overlap is shown.
    std::string line = "trilab-cli check --methods " + std::string(method.name);
    for (const double v : mesh.RealTriangleOf(static_cast<std::size_t>(triangle)))
        line += " " + Argument(v, mesh.integers);
    return line + " " + Argument(at.x, mesh.integers) + " " + Argument(at.y, mesh.integers);
}

// The method is borrowed, not owned, and must not be null, since the columns read its name and
// boundary unchecked. The counts are the row's own copy.
struct Row {
    const analysis::Method* method;
    analysis::SeamCounts counts;
};

// The cell's value is the bare count and its text adds the share, so 3 of 2000 gives the value 3
// and the text "3 (0.150%)".
Cell Share(std::int64_t n, std::int64_t of)
{
    // With no points the share is 0 instead of the NaN that 0/0 would give.
    const double share = of == 0 ? 0.0 : 100.0 * static_cast<double>(n) / static_cast<double>(of);
    std::ostringstream text;
    // Only an exact 0 or 100 is printed without decimals. One crack in 100000000 points therefore
    // reads 0.000%, which still differs from the 0% of a method with none.
    text << std::fixed << std::setprecision(share == 0 || share == 100 ? 0 : 3) << share << "%";
    return {n, std::to_string(n) + " (" + text.str() + ")"};
}

// The first string of a column is its name in the table and the second its key in CSV and JSON.
// Boundary has a value but no text and rule has text but a null value, so each leaves the name of
// the side it does not serve empty.
std::vector<Column<Row>> Columns()
{
    return {{"method", "method",
             [](const Row& r) {
                 // The boundary mark is only in the text, so the value stays the plain name that
                 // --methods takes.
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
                 return Cell{nullptr, std::string(analysis::Describe(r.method->boundary)) +
                                          (r.counts.Watertight() ? ", watertight" : "")};
             },
             kLeft}};
}

int Seams(const SeamsArgs& a, Streams io)
{
    // All the options are parsed before the mesh is opened, so a mistyped number fails at once and
    // not after a large file has been read and checked.
    const std::vector<const analysis::Method*> methods = MethodList(a.methods);
    const std::int64_t points = Count(a.points, "--points", kMaxPoints);
    const std::uint64_t seed = Seed(a.seed, "--seed");
    // The text "0" turns the examples off without passing through Count; anything else must
    // satisfy Count, up to kMaxExamples.
    const std::int64_t examples = a.examples == "0" ? 0 : Count(a.examples, "--examples", kMaxExamples);
    const int threads = a.threads.empty() ? 0 : static_cast<int>(Count(a.threads, "--threads", kMaxThreads));
    const analysis::MeshFormat format = MeshFormatOf(a.mesh, a.formatOfMesh, "seams");
    const analysis::Mesh mesh = ReadMesh(a.mesh, format, "seams");
    const analysis::MeshSeams seams = analysis::WithThreads(
        threads, [&] { return analysis::CountMeshSeams(mesh, methods, seed, points, examples); });

    std::vector<Row> rows;
    // counts[m] belongs to methods[m], and an example's method is an index into the same list.
    // Sorting or filtering methods after the count would put results under the wrong names.
    for (std::size_t m = 0; m < methods.size(); ++m)
        rows.push_back({methods[m], seams.counts[m]});
    const std::vector<Column<Row>> columns = Columns();
    const auto exampleLines = [&](const analysis::SeamExample& e) {
        std::vector<std::string> lines;
        for (const std::int32_t t : e.triangles)
            lines.push_back(CheckLine(mesh, *methods[e.method], t, e.at));
        return lines;
    };
    // Anything but zero claims is called an overlap, which holds only while the examples contain
    // no point claimed exactly once.
    const auto kind = [](const analysis::SeamExample& e) { return e.claims == 0 ? "crack" : "overlap"; };
    if (a.format == OutputFormat::Json) {
        nlohmann::json j{{"mesh",
                          {{"file", a.mesh},
                           {"format", analysis::Describe(format)},
                           {"vertices", mesh.vertices.size()},
                           {"triangles", mesh.triangles.size()},
                           {"shared_edges", mesh.shared.size()},
                           {"inner_vertices", mesh.inner.size()},
                           {"integers", mesh.integers}}},
                         {"points", points},
                         {"seed", seed},
                         {"results", JsonRows<Row>(columns, rows)},
                         {"examples", nlohmann::json::array()}};
        // x and y are written as strings by Argument, so they match the numbers in the commands
        // character for character, hex floats included.
        for (const analysis::SeamExample& e : seams.examples)
            j["examples"].push_back({{"method", methods[e.method]->name},
                                     {"kind", kind(e)},
                                     {"point", e.point},
                                     {"x", Argument(e.at.x, mesh.integers)},
                                     {"y", Argument(e.at.y, mesh.integers)},
                                     {"claims", e.claims},
                                     {"commands", exampleLines(e)}});
        // A file name may hold bytes that are not UTF-8, on which dump throws by default; the
        // replace handler writes the replacement character in their place.
        io.out << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        return kExitOk;
    }
    // CSV holds the rows alone: a heading or the examples would break its one shape of line.
    if (a.format == OutputFormat::Csv) {
        WriteCsvRows<Row>(columns, rows, io.out);
        return kExitOk;
    }
    std::ostringstream heading;
    heading << a.mesh << ": " << mesh.triangles.size() << " triangles, " << mesh.vertices.size()
            << " vertices, " << mesh.shared.size() << " shared edges, " << mesh.inner.size()
            << " vertices inside, " << (mesh.integers ? "integers" : "doubles") << "\n"
            << points << " points (seed " << seed
            << "): on shared edges, at vertices inside and inside triangles; each should be in exactly one "
               "triangle\n\n";
    WriteTextLines(heading.str(), a.format, io.out);
    WriteTableRows<Row>(columns, rows, io.out, a.format);
    // The heading and the examples are collected as text first, because WriteTextLines needs the
    // format to write them. The blank line before the examples belongs to the plain table only.
    std::ostringstream examplesText;
    if (!seams.examples.empty() && a.format == OutputFormat::Table)
        examplesText << "\n";
    for (const analysis::SeamExample& e : seams.examples) {
        examplesText << methods[e.method]->name << ": " << kind(e) << " at "
                     << Argument(e.at.x, mesh.integers) << " " << Argument(e.at.y, mesh.integers)
                     << " (claimed " << e.claims << " times)\n";
        for (const std::string& line : exampleLines(e))
            examplesText << "  " << line << "\n";
    }
    WriteTextLines(examplesText.str(), a.format, io.out);
    return kExitOk;
}

} // namespace

// A format given by name wins over the file's extension: with "off", a file called part.txt is
// read as OFF and its name is never looked at.
analysis::MeshFormat MeshFormatOf(const std::string& path, const std::string& formatName,
                                  std::string_view command)
{
    std::optional<analysis::MeshFormat> format;
    // Any name other than obj or off falls through to WKT, so the caller must have limited the
    // names already, as the IsMember check on --mesh-format does.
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

analysis::Mesh ReadMesh(const std::string& path, analysis::MeshFormat format, std::string_view command)
{
    // The text is read within the size bound, then parsed, then checked. A MeshError from any of
    // these becomes a UsageError on one line, so that a bad mesh is reported like a bad option.
    try {
        return analysis::CheckMesh(analysis::ReadMeshFile(ReadMeshText(path, command), format, path), path);
    } catch (const analysis::MeshError& e) {
        throw UsageError(OneLine(e.what()));
    }
}

CommandRun AddSeamsCommand(CLI::App& app)
{
    // The options keep references into this object and fill it when the command line is parsed,
    // after this function has returned. The shared pointer captured by the returned lambda keeps
    // it alive until then.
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
    // Restricting the names here is what lets MeshFormatOf treat its last case as WKT; a new
    // format has to be added in both places.
    seams
        ->add_option("--mesh-format", a->formatOfMesh, "obj, off or wkt (default: from the name's extension)")
        ->type_name("FORMAT")
        ->check(CLI::IsMember(std::vector<std::string>{"obj", "off", "wkt"}));
    seams
        ->add_option("--points", a->points,
                     "Points to ask (default 100000, at most " + std::to_string(kMaxPoints) +
                         "): in turn on a shared edge, at a vertex inside the mesh, and at random inside a "
                         "triangle")
        ->type_name("N");
    seams->add_option("--seed", a->seed, "Seed, 0 to 2^64-1 (default 1); point i from stream i")
        ->type_name("SEED");
    seams
        ->add_option("--examples", a->examples,
                     "Cracks and overlaps shown per method, each as the check of its triangles (default 3, "
                     "0 to " +
                         std::to_string(kMaxExamples) + ")")
        ->type_name("N");
    seams->add_option("--methods", a->methods, MethodsHelp("all"))->type_name("LIST");
    seams->add_option("--threads", a->threads, ThreadsHelp())->type_name("N");
    AddFormatOption(*seams, a->format, kTableFormats);
    seams->footer(
        "The mesh is checked first: vertices with the same x and y are one, found exactly; a degenerate or "
        "repeated triangle, an edge in three triangles, and an edge two triangles traverse the same way or "
        "from the same side (inconsistent orientation) are errors naming the file and line. A mesh of 32-bit "
        "integers is asked at lattice points with the integer forms of the methods, any other at doubles. "
        "Each point asks the triangles whose box, widened by an eighth of its size, holds it, found by a "
        "uniform grid.");
    return [a](Streams io) { return Seams(*a, io); };
}

} // namespace cli
