#include "Cli.h"
#include "CliRun.h"
#include "Command.h"
#include "DecimalCommaLocale.h"
#include "Drawing.h"
#include "analysis/StudyFigures.h"
#include "drawing/Map.h"
#include "drawing/Report.h"
#include "helpers/DrawingRuns.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The page is what the command left in its output file. It is empty if the file could not be
// opened, so a test should check the status before it searches the page.
struct ReportRun {
    int status;
    std::string out, err, page;
};

ReportRun Report(std::vector<std::string> args, const std::string& file)
{
    // The program name takes the place of argv[0], and the output file goes last, so callers pass
    // only the options that matter to their test.
    args.insert(args.begin(), {"trilab-cli", "report"});
    args.insert(args.end(), {"-o", file});
    // The pointers refer into the strings of args, so they are gathered only after both inserts; a
    // later insert could move the strings and leave the pointers dangling.
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status = cli::RunCli(static_cast<int>(argv.size()), argv.data(), {out, err, false, false});
    // The file is read after the command has returned, and in binary mode so that its bytes reach
    // the tests unchanged.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream page;
    page << in.rdbuf();
    return {status, out.str(), err.str(), page.str()};
}

// Throws if the group took no part in the match or holds no digits, so it is used only on groups
// whose pattern requires a number.
std::int64_t Number(const std::smatch& match, std::size_t index)
{
    return std::stoll(match[index].str());
}

// The map panels' counts on the page are the ones the map itself counts, for the window the page
// names; the window holds the triangle with a margin. A horizontal edge makes the line-crossing
// test fail, and the side test misses the edge points of this clockwise triangle.
TEST(ReportPage, ShowsEachMapPanelsOwnCounts)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("report.html")).toStdString();
    const std::vector<std::string> methods = {"area", "sides", "lines", "exact", "boost-within"};
    const geometry::IntTriangle triangle{10, 10, 200, 10, 100, 150};
    const ReportRun run = Report({"--triangle", "10", "10", "200", "10", "100", "150", "--cases", "50",
                                  "--timed-cases", "2", "--repetitions", "1", "--classes", "pixel",
                                  "--methods", "area,sides,lines,exact,boost-within"},
                                 file);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    std::smatch window;
    ASSERT_TRUE(std::regex_search(
        run.page, window, std::regex(R"(from \((-?\d+),(-?\d+)\) to \((-?\d+),(-?\d+)\), (\d+) pixels?)")));
    analysis::MapOptions o;
    const analysis::IntWindow w{triangle, static_cast<std::int32_t>(Number(window, 1)),
                                static_cast<std::int32_t>(Number(window, 2))};
    o.window = w;
    o.width = static_cast<std::int32_t>(Number(window, 3) - w.originX + 1);
    o.height = static_cast<std::int32_t>(Number(window, 4) - w.originY + 1);
    o.zoom = static_cast<std::int32_t>(Number(window, 5));
    for (const std::string& name : methods)
        o.methods.push_back(analysis::FindMethod(name));
    EXPECT_LT(w.originX, 10);
    EXPECT_GT(w.originX + o.width - 1, 200);
    EXPECT_LT(w.originY, 10);
    EXPECT_GT(w.originY + o.height - 1, 150);

    drawing::MapCounts expected;
    QImage ringed = drawing::RenderMap(o, &expected);
    EXPECT_GT(drawing::RingDisagreements(o, ringed), 0);
    const drawing::MapLayout layout = drawing::LayoutFor(o);
    ASSERT_EQ(expected.panels.size(), methods.size());
    EXPECT_GT(expected.panels[2].answers.Errors(), 0) << "lines fails";
    EXPECT_GT(expected.panels[1].disagrees, 0) << "sides misses edge points";

    // Each panel's figure, in the order of --methods. Found by hand: a regex over a figure's
    // base64 recurses once a character in libstdc++, past the stack of a sanitized build.
    const auto between = [&](std::size_t& at, const std::string& before, const std::string& after) {
        const std::size_t start = run.page.find(before, at);
        if (start == std::string::npos)
            return std::string();
        const std::size_t end = run.page.find(after, start + before.size());
        at = end;
        return run.page.substr(start + before.size(), end - start - before.size());
    };
    const std::string figure = "<figure class=\"map chart\" data-method=\"";
    std::size_t panel = 0;
    for (std::size_t at = run.page.find(figure); at != std::string::npos;
         at = run.page.find(figure, at), ++panel) {
        const std::size_t end = run.page.find("</figure>", at);
        ASSERT_NE(end, std::string::npos);
        const std::string body = run.page.substr(at, end - at);
        std::size_t in = at;
        const std::string method = between(in, figure, "\"");
        const std::string png = between(in, "<img src=\"data:image/png;base64,", "\"");
        const std::string width = between(in, " width=\"", "\"");
        const std::string height = between(in, " height=\"", "\"");
        ASSERT_LT(in, end) << "an image of the figure's own";
        at = end;
        ASSERT_LT(panel, methods.size());
        EXPECT_EQ(method, methods[panel]);
        EXPECT_EQ(std::stoll(width), std::int64_t{o.width} * o.zoom);
        EXPECT_EQ(std::stoll(height), std::int64_t{o.height} * o.zoom);
        // The panel is the map's own, each disagreement ringed.
        const QImage shown = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(png)), "PNG")
                                 .convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(shown == ringed.copy(QRect(layout.panelOrigin[panel], layout.panel))) << methods[panel];
        const drawing::MapPanelCounts& c = expected.panels[panel];
        using analysis::Answer;
        const std::pair<const char*, std::int64_t> counts[] = {
            {"inside", c.answers[Answer::Inside]},
            {"outside", c.answers[Answer::Outside]},
            {"division_by_zero", c.answers[Answer::DivisionByZero]},
            {"invalid_operation", c.answers[Answer::InvalidOperation]},
            {"library_error", c.answers[Answer::LibraryError]},
            {"input_rounding", c.inputRounding},
            {"disagrees", c.disagrees}};
        for (const auto& [name, count] : counts) {
            const std::string cell =
                std::string("data-count=\"") + name + "\">" + std::to_string(count) + "</td>";
            EXPECT_NE(body.find(cell), std::string::npos) << methods[panel] << ": " << cell;
        }
    }
    EXPECT_EQ(panel, methods.size());
}

// The default triangle lies where float holds only some integers: each of the four tests gets
// points that float(x) moved, counted as input rounding and not as its own wrong answers, which
// differ from test to test (the area test has none: check blames none on it); exact has neither.
TEST(ReportPage, DefaultTriangleShowsTheTestsApart)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("report.html")).toStdString();
    const std::vector<std::string> methods = {"area", "sides", "vector", "lines", "exact"};
    const ReportRun run = Report({"--cases", "20", "--timed-cases", "1", "--repetitions", "1", "--classes",
                                  "pixel", "--methods", "area,sides,vector,lines,exact"},
                                 file);
    ASSERT_EQ(run.status, 0) << run.err;
    // Found by hand: a regex over the whole page recurses once a character in libstdc++.
    const std::string figure = "<figure class=\"map chart\" data-method=\"";
    auto count = [&](std::size_t at, const std::string& key) {
        const std::string cell = "data-count=\"" + key + "\">";
        const std::size_t number = run.page.find(cell, at);
        EXPECT_LT(number, run.page.find("</figure>", at)) << key;
        return number == std::string::npos ? -1 : std::stoll(run.page.substr(number + cell.size()));
    };
    struct Panel {
        std::string method;
        std::int64_t disagrees, inputRounding;
    };
    std::vector<Panel> panels;
    for (std::size_t at = run.page.find(figure); at != std::string::npos;
         at = run.page.find(figure, at + 1)) {
        const std::size_t name = at + figure.size();
        panels.push_back({run.page.substr(name, run.page.find('"', name) - name), count(at, "disagrees"),
                          count(at, "input_rounding")});
    }
    ASSERT_EQ(panels.size(), methods.size());
    std::set<std::int64_t> wrong;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(panels[i].method, methods[i]);
        EXPECT_GT(panels[i].inputRounding, 0) << methods[i] << ": float(x) moves no point";
        wrong.insert(panels[i].disagrees);
    }
    EXPECT_EQ(panels[0].disagrees, 0) << "the area test's own wrong answers";
    EXPECT_GT(panels[3].disagrees, 0) << "the line-crossing test's own wrong answers";
    EXPECT_GE(wrong.size(), 2u) << "the four tests' maps are wrong in the same number of points";
    EXPECT_EQ(panels[4].method, "exact");
    EXPECT_EQ(panels[4].disagrees, 0);
    EXPECT_EQ(panels[4].inputRounding, 0) << "exact gets the integers themselves";
}

// Under each class, the examples study kept, each as the check line that shows it; none for a
// method that is never wrong.
TEST(ReportPage, ListsEachClassesExamplesAsCheckLines)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("report.html")).toStdString();
    const ReportRun run = Report({"--cases", "200", "--timed-cases", "1", "--repetitions", "1", "--classes",
                                  "near-edge,pixel", "--methods", "sides,exact"},
                                 file);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t block = run.page.find("<section class=\"class-block\" id=\"class-near-edge\">");
    const std::size_t end = run.page.find("</section>", block);
    ASSERT_NE(block, std::string::npos);
    const std::string section = run.page.substr(block, end - block);
    const std::size_t list = section.find("<details class=\"examples\" data-class=\"near-edge\">");
    ASSERT_NE(list, std::string::npos) << section;
    std::size_t lines = 0;
    for (std::size_t at = section.find("<code>trilab-cli check --methods ", list); at != std::string::npos;
         at = section.find("<code>trilab-cli check --methods ", at + 1)) {
        EXPECT_EQ(section.compare(at + 33, 8, "sides --"), 0) << section.substr(at, 80);
        ++lines;
    }
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, 3u * 5u) << "at most 3 of each kind";
}

// A triangle of decimals: its maps are of doubles, a power of two apart around it, the page's
// counts are the map's own for the window it names, and its command line gives the same doubles.
TEST(ReportPage, MapsATriangleOfDoublesOverAWindowOfDoubles)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("real.html")).toStdString();
    const ReportRun run =
        Report({"--triangle", "0.1", "0.1", "0.9", "0.2", "0.3", "0.8", "--cases", "20", "--timed-cases", "1",
                "--repetitions", "1", "--classes", "pixel", "--methods", "area,exact,double"},
               file);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("maps of A(0.1,0.1) B(0.9,0.2) C(0.3,0.8)"), std::string::npos) << run.out;
    EXPECT_NE(run.page.find("trilab-cli report --triangle 0.1 0.1 0.9 0.2 0.3 0.8 "), std::string::npos);

    const std::string number = R"(([-+0-9.e]+))";
    std::smatch window;
    ASSERT_TRUE(std::regex_search(run.page, window,
                                  std::regex("from \\(" + number + "," + number + "\\) to \\(" + number +
                                             "," + number + "\\), step " + number + ", (\\d+) pixels?")));
    analysis::MapOptions o;
    const analysis::RealWindow w{{0.1, 0.1, 0.9, 0.2, 0.3, 0.8},
                                 std::stod(window[1].str()),
                                 std::stod(window[2].str()),
                                 std::stod(window[5].str())};
    o.window = w;
    int exponent = 0;
    EXPECT_EQ(std::frexp(w.step, &exponent), 0.5) << "a power of two: " << w.step;
    o.width = static_cast<std::int32_t>(std::llround((std::stod(window[3].str()) - w.originX) / w.step)) + 1;
    o.height = static_cast<std::int32_t>(std::llround((std::stod(window[4].str()) - w.originY) / w.step)) + 1;
    o.zoom = static_cast<std::int32_t>(Number(window, 6));
    EXPECT_LT(w.originX, 0.1);
    EXPECT_GT(w.RealX(o.width - 1), 0.9);
    EXPECT_GE(0.8 / w.step, 160) << "160 steps or more across the triangle";
    for (const char* name : {"area", "exact", "double"})
        o.methods.push_back(analysis::FindMethod(name));
    drawing::MapCounts expected;
    drawing::RenderMap(o, &expected);
    using analysis::Answer;
    for (std::size_t m = 0; m < o.methods.size(); ++m) {
        const std::string at = "data-method=\"" + std::string(o.methods[m]->name) + "\"";
        const std::size_t figure = run.page.find(at, run.page.find("<section id=\"maps\">"));
        ASSERT_NE(figure, std::string::npos) << at;
        const std::string body = run.page.substr(figure, run.page.find("</figure>", figure) - figure);
        for (const auto& [name, count] :
             {std::pair<const char*, std::int64_t>{"inside", expected.panels[m].answers[Answer::Inside]},
              {"outside", expected.panels[m].answers[Answer::Outside]},
              {"disagrees", expected.panels[m].disagrees}})
            EXPECT_NE(
                body.find(std::string("data-count=\"") + name + "\">" + std::to_string(count) + "</td>"),
                std::string::npos)
                << o.methods[m]->name << " " << name << " " << count;
    }
    EXPECT_GT(expected.panels[1].answers[Answer::Inside], 0);
}

// report's maps of triangles at every scale: the command line as report checks it, caught before
// anything is drawn.
enum class Spacing {
    IntegerPlane, // point by point on the integer plane, 1 apart
    Spread,       // 160 to 320 steps across the triangle's box
    EveryDouble,  // fewer doubles across than 160: every double there
};

struct MapScaleCase {
    const char* name;
    Spacing spacing;
    long double across; // where not spread, exactly this many steps across the triangle's box
    std::vector<std::string> triangle;
};

const MapScaleCase kMapScales[] = {
    {"integers_small",
     Spacing::IntegerPlane,
     98,
     {"50000003", "50000011", "50000101", "50000043", "50000029", "50000097"}},
    {"integers_wide", Spacing::Spread, 0, {"0", "0", "5000", "0", "0", "10"}},
    {"integers_as_wide_as_the_plane",
     Spacing::Spread,
     0,
     {"-2147483648", "-2147483648", "2147483647", "0", "0", "2147483647"}},
    {"decimal_3400_across", Spacing::Spread, 0, {"0.5", "0", "3400", "0", "0", "3400"}},
    {"huge", Spacing::Spread, 0, {"0", "0", "1e300", "0", "0", "1e300"}},
    {"near_overflow", Spacing::Spread, 0, {"-1.7e308", "-1.7e308", "1.7e308", "-1.7e308", "0", "1.7e308"}},
    {"at_the_largest_double",
     Spacing::Spread,
     0,
     {"0", "0", "1.7976931348623157e308", "0", "0", "1.7976931348623157e308"}},
    {"tiny", Spacing::Spread, 0, {"0", "0", "1e-300", "0", "0", "1e-300"}},
    {"subnormal", Spacing::EveryDouble, 16, {"0", "0", "0x1p-1070", "0", "0", "0x1p-1070"}},
    {"smallest_subnormal", Spacing::EveryDouble, 1, {"0", "0", "5e-324", "0", "0", "5e-324"}},
    {"ulp_scale_at_one",
     Spacing::EveryDouble,
     10,
     {"1", "1", "1.0000000000000022", "1", "1", "1.0000000000000022"}},
    {"ulp_scale_far_out",
     Spacing::EveryDouble,
     10,
     {"1e16", "1e16", "10000000000000020", "1e16", "1e16", "10000000000000020"}},
    {"a_point", Spacing::EveryDouble, 0, {"0.5", "0.5", "0.5", "0.5", "0.5", "0.5"}},
    {"mixed_wide_and_flat", Spacing::Spread, 0, {"0", "0", "1e20", "0", "0", "1e-20"}},
    {"mixed_tiny_and_huge", Spacing::Spread, 0, {"1e-300", "0", "1e300", "1", "0", "1e-300"}},
    {"mixed_far_and_fine",
     Spacing::EveryDouble,
     2,
     {"1e15", "0", "1e15", "0.25", "1000000000000000.125", "0"}},
};

// The run report would draw, caught in place of drawing it.
std::optional<cli::ReportRun> caught;

int CatchReport(const cli::ReportRun& run, cli::Streams)
{
    caught = run;
    return cli::kExitOk;
}

class ReportMapScales : public testing::TestWithParam<MapScaleCase> {
protected:
    void SetUp() override { cli::WriteReportsWith(&CatchReport); }
    void TearDown() override
    {
        cli::WriteReportsInThisProcess();
        caught.reset();
    }
};

// Steps of `step` across the triangle's box, whole steps either side, as the help counts them.
long double StepsAcross(const geometry::RealTriangle& t, long double step)
{
    auto across = [&](double a, double b, double c) {
        return std::ceil(std::max({a, b, c}) / step) - std::floor(std::min({a, b, c}) / step);
    };
    return std::max(across(t[0], t[2], t[4]), across(t[1], t[3], t[5]));
}

// The step is a power of two, down to 2^-1074, the largest that puts 160 steps across the
// triangle (so 160 to 320), or the spacing of the doubles where they are fewer; every point of
// the window is a distinct finite double, the window holds the triangle, and the maps keep to
// map's bounds with every method a panel.
TEST_P(ReportMapScales, StepsAcrossAndBoundsHold)
{
    const MapScaleCase& c = GetParam();
    std::vector<std::string> args{"trilab-cli", "report", "--methods", "all", "--triangle"};
    args.insert(args.end(), c.triangle.begin(), c.triangle.end());
    args.insert(args.end(), {"-o", "unused.html"});
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    ASSERT_EQ(cli::RunCli(static_cast<int>(argv.size()), argv.data(), {out, err, false, false}), 0)
        << err.str();
    ASSERT_TRUE(caught);
    const analysis::MapOptions& m = caught->map;
    const auto* const real = std::get_if<analysis::RealWindow>(&m.window);
    EXPECT_EQ(!real, c.spacing == Spacing::IntegerPlane);

    geometry::RealTriangle t{};
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = std::strtod(c.triangle[i].c_str(), nullptr); // no throw for a subnormal, as stod does
    const long double step = real ? real->step : 1;
    int exponent = 0;
    EXPECT_EQ(std::frexp(step, &exponent), 0.5L) << "a power of two: " << step;
    EXPECT_GE(step, std::numeric_limits<double>::denorm_min());
    const long double across = StepsAcross(t, step);
    if (c.spacing == Spacing::Spread) {
        EXPECT_GE(across, 160) << "step " << step;
        EXPECT_LE(across, 320) << "step " << step;
    } else {
        EXPECT_EQ(across, c.across) << "step " << step;
    }

    if (real) {
        EXPECT_NO_THROW(cli::CheckRealWindow(m)) << "every point a distinct finite double";
        const double first[2] = {real->RealX(0), real->RealY(0)};
        const double last[2] = {real->RealX(m.width - 1), real->RealY(m.height - 1)};
        // Each way to the triangle's last vertex, or within a step of it beside the largest double,
        // which is as far as a window of finite points reaches.
        for (std::size_t axis = 0; axis < 2; ++axis) {
            const double low = std::min({t[axis], t[2 + axis], t[4 + axis]});
            const double high = std::max({t[axis], t[2 + axis], t[4 + axis]});
            const long double reach = std::fabs(low) == std::numeric_limits<double>::max() ||
                                              std::fabs(high) == std::numeric_limits<double>::max()
                                          ? step
                                          : 0;
            EXPECT_LE(first[axis] - reach, low) << "axis " << axis;
            EXPECT_GE(last[axis] + reach, high) << "axis " << axis;
        }
        const double largest =
            std::max({std::fabs(first[0]), std::fabs(first[1]), std::fabs(last[0]), std::fabs(last[1])});
        const double spacing =
            largest == std::numeric_limits<double>::max()
                ? largest - std::nextafter(largest, 0.0)
                : std::nextafter(largest, std::numeric_limits<double>::infinity()) - largest;
        if (c.spacing == Spacing::EveryDouble)
            EXPECT_EQ(step, spacing) << "every double: no power of two between them";
        else
            EXPECT_LT(StepsAcross(t, 2 * step), 160) << "the largest step with 160 across";
    } else {
        const auto& plane = std::get<analysis::IntWindow>(m.window);
        EXPECT_LE(plane.originX, std::min({t[0], t[2], t[4]}));
        EXPECT_GE(plane.originX + m.width - 1, std::max({t[0], t[2], t[4]}));
    }

    // map's bounds, with all methods a panel each; the help's 385 points each way.
    EXPECT_LE(m.width, 385);
    EXPECT_LE(m.height, 385);
    EXPECT_GE(m.zoom, 1);
    EXPECT_LE(m.zoom, 16);
    EXPECT_LE(std::int64_t{m.width} * m.zoom, analysis::kMaxPanelPixels);
    EXPECT_LE(std::int64_t{m.height} * m.zoom, analysis::kMaxPanelPixels);
    EXPECT_LE(static_cast<std::int64_t>(m.methods.size()) * m.width * m.zoom * m.height * m.zoom,
              4 * std::int64_t{analysis::kMaxPanelPixels} * analysis::kMaxPanelPixels);
}

INSTANTIATE_TEST_SUITE_P(Triangles, ReportMapScales, testing::ValuesIn(kMapScales),
                         [](const testing::TestParamInfo<MapScaleCase>& row) {
                             return std::string(row.param.name);
                         });

// A text to quote. The name becomes part of the test's name, so it keeps to letters, digits and
// underscores and must be unique in the table.
struct ShellCase {
    const char* name;
    std::string text;
    bool plain; // left as it is
};

// The rows not marked plain need only survive the round trip; the test does not ask which form of
// quoting was used. In the row that is not UTF-8 the escape ends at the dot, which is no hex
// digit, so it stands for a single byte.
const ShellCase kShellCases[] = {
    {"plain_path", "out/report-1.html", true},
    {"space", "my report.html", false},
    {"single_quote", "it's.html", false},
    {"dollar_and_backquote", "$HOME`id`.html", false},
    {"glob_and_tilde", "~/*.html", false},
    {"line_break", "a\nb.html", false},
    {"byte_not_utf8", std::string("old\xe9.html"), false},
    {"utf8", "отчёт.html", false},
    {"empty", "", false},
    {"leading_dash", "-", true},
};

class ShellQuoting : public testing::TestWithParam<ShellCase> {};

// bash reads the quoted word back as exactly the bytes given.
TEST_P(ShellQuoting, ReadsBackAsTheSameBytes)
{
    const std::string quoted = cli::ShellQuoted(GetParam().text);
    if (GetParam().plain) {
        EXPECT_EQ(quoted, GetParam().text);
    }
    // Holds for the text with a line break too, which must therefore be written as an escape and
    // not as a raw newline.
    EXPECT_EQ(quoted.find('\n'), std::string::npos) << "one line";
    QTemporaryDir dir;
    const std::string script = dir.filePath(QStringLiteral("echo.sh")).toStdString();
    // The temporary stream is closed at the end of this statement, so the script is complete
    // before bash opens it. The format prints no newline of its own, and since it comes first, a
    // text that is a lone dash is read as data.
    std::ofstream(script) << "printf %s " << quoted << "\n";
    // popen starts sh, so bash is called by name to read the script.
    FILE* shell = popen(("bash " + script).c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string back;
    char buffer[256];
    // Appends just the bytes read, as the buffer has no terminating null, and stops when a read
    // gives none.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, shell)) > 0;)
        back.append(buffer, n);
    // Waits for the shell to end. A word that bash cannot parse shows up here as a nonzero status.
    ASSERT_EQ(pclose(shell), 0);
    EXPECT_EQ(back, GetParam().text) << quoted;
}

INSTANTIATE_TEST_SUITE_P(Cases, ShellQuoting, testing::ValuesIn(kShellCases),
                         [](const testing::TestParamInfo<ShellCase>& row) {
                             return std::string(row.param.name);
                         });

// The page is drawn under the user's locale (the toolkit sets it): a decimal comma there must not
// cut the CPU share it reads back from the environment's JSON at the point.
struct FieldCase {
    const char* name;
    const char* field;
    const char* value; // as the environment's JSON writes it
    const char* shown;
};

const FieldCase kFieldCases[] = {
    {"share_below_one", "cpu_share", "0.867", "86.7%"},
    {"share_of_one", "cpu_share", "1.0", "100.0%"},
    {"share_with_an_exponent", "cpu_share", "8.67e-1", "86.7%"},
    {"share_with_a_comma_is_not_a_number", "cpu_share", "0,867", "0,867"},
    {"share_with_text_after_it", "cpu_share", "0.867x", "0.867x"},
    {"another_field_as_it_is", "clock.resolution_ns", "0.5", "0.5"},
};

class EnvironmentFieldUnderADecimalComma : public testing::TestWithParam<FieldCase> {};

TEST_P(EnvironmentFieldUnderADecimalComma, ReadsAsUnderC)
{
    const testing_support::DecimalCommaLocale comma;
    if (comma.Name().empty())
        GTEST_SKIP() << "no decimal-comma locale could be made (localedef, Debian's locales package)";
    EXPECT_EQ(drawing::EnvironmentFieldText(GetParam().field, GetParam().value), GetParam().shown)
        << "under " << comma.Name();
}

INSTANTIATE_TEST_SUITE_P(Cases, EnvironmentFieldUnderADecimalComma, testing::ValuesIn(kFieldCases),
                         [](const testing::TestParamInfo<FieldCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace

namespace {

// The seam classes get a table of claims each, and the summary names, class by class, the
// methods that claim every point of the meshes once: topleft, and not the closed exact answer.
TEST(ReportPage, SeamClassesShowTheirClaimsAndTheSummaryNamesTheWatertight)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("report.html")).toStdString();
    const ReportRun run = Report({"--cases", "40", "--timed-cases", "2", "--repetitions", "1", "--classes",
                                  "pixel,seam,seam-real", "--methods", "exact,topleft,boost-within"},
                                 file);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* seamClass : {"seam", "seam-real"}) {
        EXPECT_NE(run.page.find("<table class=\"seams\" data-class=\"" + std::string(seamClass) + "\">"),
                  std::string::npos)
            << seamClass;
        EXPECT_NE(
            run.page.find("<span data-class=\"" + std::string(seamClass) + "\" data-watertight=\"topleft\">"),
            std::string::npos)
            << seamClass;
    }
    EXPECT_EQ(run.page.find("<table class=\"seams\" data-class=\"pixel\">"), std::string::npos);
    EXPECT_NE(
        run.page.find("<tr data-method=\"topleft\"><th scope=\"row\">topleft</th><td>top-left</td><td "
                      "class=\"num\" data-count=\"cracks\">0%</td><td class=\"num\" "
                      "data-count=\"overlaps\">0%</td><td class=\"num\" data-count=\"watertight\">100%</td>"),
        std::string::npos);
}

// The Seams section: the sample mesh's seams table as seams counts it, and its map's counts as
// map --mesh prints them, a row per method of the run.
TEST(ReportPage, SeamsShowTheSampleMeshsTableAndMap)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("report.html")).toStdString();
    const ReportRun run = Report({"--cases", "20", "--timed-cases", "2", "--repetitions", "1", "--classes",
                                  "pixel", "--methods", "exact,topleft,sides"},
                                 file);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t section = run.page.find("<section id=\"seams\">");
    ASSERT_NE(section, std::string::npos);
    const std::string seams = run.page.substr(section, run.page.find("</section>", section) - section);
    const std::string cell = "<td class=\"num\" data-count=\"";
    EXPECT_NE(seams.find("<tr data-method=\"topleft\"><th scope=\"row\">topleft</th><td>top-left</td>" +
                         cell + "cracks\">0%</td>" + cell + "overlaps\">0%</td>" + cell +
                         "watertight\">100%</td>"),
              std::string::npos)
        << seams;
    EXPECT_NE(seams.find("<tr data-method=\"exact\"><th scope=\"row\">exact</th><td>closed</td>" + cell +
                         "cracks\">0%</td>"),
              std::string::npos);
    EXPECT_NE(seams.find("<img class=\"mesh-map\" src=\"data:image/png;base64,"), std::string::npos);

    const std::string png = dir.filePath(QStringLiteral("sample.png")).toStdString();
    testing_support::CliRun map =
        testing_support::Cli({"map", "--mesh", std::string(TRILAB_EXAMPLES) + "/square.obj", "--methods",
                              "exact,topleft,sides", "--format", "json", "-o", png});
    ASSERT_EQ(map.status, 0) << map.err;
    const nlohmann::json j = nlohmann::json::parse(map.out);
    for (const nlohmann::json& row : j["methods"]) {
        const std::string method = row["method"];
        std::string expected = "<tr data-method=\"" + method + "\"><th scope=\"row\">" + method + "</th>";
        for (const char* key : {"once", "cracks", "overlaps", "outside"})
            expected += cell + key + "\">" + std::to_string(row[key].get<std::int64_t>()) + "</td>";
        EXPECT_NE(seams.find(expected), std::string::npos) << expected;
    }
}

// The summary's "never wrong" cell: the list while it is at most one longer than the others,
// "all but" the others beyond.
struct NeverWrongCase {
    const char* name;
    std::vector<std::string> never, wrong;
    std::string text;
};

const NeverWrongCase kNeverWrongCases[] = {
    {"none_of_two", {}, {"area", "sides"}, "none"},
    {"all_of_two", {"area", "sides"}, {}, "all"},
    {"two_of_three", {"exact", "cgal"}, {"area"}, "exact, cgal"},
    {"three_of_four", {"exact", "cgal", "lines"}, {"area"}, "all but area"},
    {"three_of_five", {"exact", "cgal", "lines"}, {"area", "sides"}, "exact, cgal, lines"},
    {"four_of_six", {"exact", "cgal", "lines", "double"}, {"area", "sides"}, "all but area, sides"},
};

void PrintTo(const NeverWrongCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReportNeverWrong : public testing::TestWithParam<NeverWrongCase> {};

TEST_P(ReportNeverWrong, ListsThemOrSaysAllButTheOthers)
{
    EXPECT_EQ(analysis::NeverWrongText(GetParam().never, GetParam().wrong), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportNeverWrong, testing::ValuesIn(kNeverWrongCases),
                         [](const testing::TestParamInfo<NeverWrongCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
