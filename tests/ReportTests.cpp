#include "Cli.h"
#include "Command.h"
#include "DecimalCommaLocale.h"
#include "drawing/Map.h"
#include "drawing/Report.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ReportRun {
    int status;
    std::string out, err, page;
};

ReportRun Report(std::vector<std::string> args, const std::string& file)
{
    args.insert(args.begin(), {"trilab-cli", "report"});
    args.insert(args.end(), {"-o", file});
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status = cli::RunCli(static_cast<int>(argv.size()), argv.data(), {out, err, false, false});
    std::ifstream in(file, std::ios::binary);
    std::ostringstream page;
    page << in.rdbuf();
    return {status, out.str(), err.str(), page.str()};
}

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
    o.triangle = triangle;
    o.originX = static_cast<std::int32_t>(Number(window, 1));
    o.originY = static_cast<std::int32_t>(Number(window, 2));
    o.width = static_cast<std::int32_t>(Number(window, 3) - o.originX + 1);
    o.height = static_cast<std::int32_t>(Number(window, 4) - o.originY + 1);
    o.zoom = static_cast<std::int32_t>(Number(window, 5));
    for (const std::string& name : methods)
        o.methods.push_back(analysis::FindMethod(name));
    EXPECT_LT(o.originX, 10);
    EXPECT_GT(o.originX + o.width - 1, 200);
    EXPECT_LT(o.originY, 10);
    EXPECT_GT(o.originY + o.height - 1, 150);

    drawing::MapCounts expected;
    QImage ringed = drawing::RenderMap(o, &expected);
    EXPECT_GT(drawing::RingDisagreements(o, ringed), 0);
    const drawing::MapLayout layout = drawing::LayoutFor(o);
    ASSERT_EQ(expected.panels.size(), methods.size());
    EXPECT_GT(expected.panels[2].answers.Errors(), 0) << "lines fails";
    EXPECT_GT(expected.panels[1].disagrees, 0) << "sides misses edge points";

    // Each panel's figure, in the order of --methods.
    const std::regex figure(
        R"re(<figure class="map chart" data-method="([^"]+)">[\s\S]*?<img src="data:image/png;base64,([^"]+)" width="(\d+)" height="(\d+)"[\s\S]*?</figure>)re");
    std::size_t panel = 0;
    for (auto it = std::sregex_iterator(run.page.begin(), run.page.end(), figure);
         it != std::sregex_iterator(); ++it, ++panel) {
        const std::smatch& f = *it;
        ASSERT_LT(panel, methods.size());
        EXPECT_EQ(f[1].str(), methods[panel]);
        EXPECT_EQ(Number(f, 3), std::int64_t{o.width} * o.zoom);
        EXPECT_EQ(Number(f, 4), std::int64_t{o.height} * o.zoom);
        // The panel is the map's own, each disagreement ringed.
        const QImage shown =
            QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(f[2].str())), "PNG")
                .convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(shown == ringed.copy(QRect(layout.panelOrigin[panel], layout.panel))) << methods[panel];
        const std::string body = f[0].str();
        const drawing::MapPanelCounts& c = expected.panels[panel];
        using analysis::Answer;
        const std::pair<const char*, std::int64_t> counts[] = {
            {"inside", c.answers[Answer::Inside]},
            {"outside", c.answers[Answer::Outside]},
            {"division_by_zero", c.answers[Answer::DivisionByZero]},
            {"invalid_operation", c.answers[Answer::InvalidOperation]},
            {"library_error", c.answers[Answer::LibraryError]},
                                                               {"disagrees", c.disagrees}};
        for (const auto& [name, count] : counts) {
            const std::string cell =
                std::string("data-count=\"") + name + "\">" + std::to_string(count) + "</td>";
            EXPECT_NE(body.find(cell), std::string::npos) << methods[panel] << ": " << cell;
        }
    }
    EXPECT_EQ(panel, methods.size());
}

// The default triangle lies where float holds only some integers: each of the four tests is
// wrong somewhere on its map, not all in the same places, and exact nowhere.
TEST(ReportPage, DefaultTriangleShowsTheTestsApart)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("report.html")).toStdString();
    const std::vector<std::string> methods = {"area", "sides", "vector", "lines", "exact"};
    const ReportRun run = Report({"--cases", "20", "--timed-cases", "1", "--repetitions", "1", "--classes", "pixel",
                                  "--methods", "area,sides,vector,lines,exact"},
                                 file);
    ASSERT_EQ(run.status, 0) << run.err;
    // Found by hand: a regex over the whole page recurses once a character in libstdc++.
    const std::string figure = "<figure class=\"map chart\" data-method=\"", count = "data-count=\"disagrees\">";
    std::vector<std::pair<std::string, std::int64_t>> disagrees;
    for (std::size_t at = run.page.find(figure); at != std::string::npos; at = run.page.find(figure, at + 1)) {
        const std::size_t name = at + figure.size(), number = run.page.find(count, at);
        ASSERT_NE(number, std::string::npos);
        disagrees.emplace_back(run.page.substr(name, run.page.find('"', name) - name),
                               std::stoll(run.page.substr(number + count.size())));
    }
    ASSERT_EQ(disagrees.size(), methods.size());
    std::set<std::int64_t> counts;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(disagrees[i].first, methods[i]);
        EXPECT_GT(disagrees[i].second, 0) << methods[i] << " agrees with exact everywhere";
        counts.insert(disagrees[i].second);
    }
    EXPECT_GE(counts.size(), 2u) << "the four tests' maps are wrong in the same number of points";
    EXPECT_EQ(disagrees[4], std::make_pair(std::string("exact"), std::int64_t{0}));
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
    o.real = true;
    o.realTriangle = {0.1, 0.1, 0.9, 0.2, 0.3, 0.8};
    o.realOriginX = std::stod(window[1].str());
    o.realOriginY = std::stod(window[2].str());
    o.step = std::stod(window[5].str());
    int exponent = 0;
    EXPECT_EQ(std::frexp(o.step, &exponent), 0.5) << "a power of two: " << o.step;
    o.width =
        static_cast<std::int32_t>(std::llround((std::stod(window[3].str()) - o.realOriginX) / o.step)) + 1;
    o.height =
        static_cast<std::int32_t>(std::llround((std::stod(window[4].str()) - o.realOriginY) / o.step)) + 1;
    o.zoom = static_cast<std::int32_t>(Number(window, 6));
    EXPECT_LT(o.realOriginX, 0.1);
    EXPECT_GT(o.RealX(o.width - 1), 0.9);
    EXPECT_GE(0.8 / o.step, 160) << "160 steps or more across the triangle";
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

struct ShellCase {
    const char* name;
    std::string text;
    bool plain; // left as it is
};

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
    EXPECT_EQ(quoted.find('\n'), std::string::npos) << "one line";
    QTemporaryDir dir;
    const std::string script = dir.filePath(QStringLiteral("echo.sh")).toStdString();
    std::ofstream(script) << "printf %s " << quoted << "\n";
    FILE* shell = popen(("bash " + script).c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string back;
    char buffer[256];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, shell)) > 0;)
        back.append(buffer, n);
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
