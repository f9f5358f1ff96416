// map: each panel coloured by its method's answers, far windows, the zoom's counts, and the same
// picture for any number of threads.

#include "CliRun.h"
#include "TempFolder.h"
#include "analysis/Methods.h"
#include "drawing/Map.h"
#include "drawing/Png.h"
#include "geometry/ExactClass.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QFile>
#include <QImage>

#include <string>
#include <vector>

namespace {

using testing_support::Cli;
using testing_support::CliRun;

class MapCommand : public testing_support::TempFolder {};

TEST_F(MapCommand, ColoursEachPanelByItsTestsAnswer)
{
    // A(10,10) B(200,10) C(100,150): A-B is horizontal, so the line-crossing test fails everywhere.
    const std::string file = File("map.png");
    const CliRun run = Cli({"map", "10", "10", "200", "10", "100", "150", "--origin", "0", "0", "--size",
                            "220", "160", "--zoom", "4", "-o", file});
    ASSERT_EQ(run.status, 0) << run.err;

    analysis::MapOptions o;
    o.methods = analysis::TheFourTests();
    o.window = analysis::IntWindow{{10, 10, 200, 10, 100, 150}};
    o.width = 220;
    o.height = 160;
    o.zoom = 4;
    const drawing::MapLayout layout = drawing::LayoutFor(o);
    const QImage image(QString::fromStdString(file));
    ASSERT_EQ(image.size(), layout.image);

    // The centre and the corner of a point's 4x4 block.
    auto colourAt = [&](std::size_t test, int x, int y) {
        return QColor(image.pixel(drawing::PixelOf(layout, o, test, x, y) + QPoint(2, 2)));
    };
    auto cornerAt = [&](std::size_t test, int x, int y) {
        return QColor(image.pixel(drawing::PixelOf(layout, o, test, x, y)));
    };
    EXPECT_EQ(colourAt(0, 100, 50), drawing::colors::kInside);
    EXPECT_EQ(colourAt(0, 5, 150), drawing::colors::kOutside);
    EXPECT_EQ(colourAt(3, 100, 50), drawing::colors::kDivisionByZero);
    EXPECT_EQ(colourAt(3, 100, 10), drawing::colors::kInvalidOperation); // level with A-B
    EXPECT_EQ(colourAt(1, 100, 10), drawing::colors::kDisagrees);        // the side test calls A-B outside
    EXPECT_EQ(cornerAt(1, 100, 10), drawing::colors::kBoundary); // and A-B is framed as the exact boundary
    EXPECT_EQ(cornerAt(0, 100, 50), drawing::colors::kInside);   // an interior point is not
}

struct FarMap {
    const char* name;
    std::vector<std::string> args;
    bool lineDrawn;          // below 3 pixels a point the boundary is a line through the panels
    int width, height, zoom; // the window, to find the panels
};

// Vertices billions of points from the window, and a triangle at the plane's very edge: the
// boundary that crosses the window is drawn, nothing overflows (the sanitizer build runs these).
const FarMap kFarMaps[] = {
    {"vertex_beyond_int_pixels",
     {"map", "0", "0", "1073742822", "536871411", "0", "536871411", "--origin", "1000", "500", "--size",
      "100", "100", "--zoom", "2"},
     true,
     100,
     100,
     2},
    {"edge_from_far_away",
     {"map", "-2000000000", "0", "2000000000", "1000000000", "-2000000000", "1000000000", "--origin",
      "-1999999000", "100", "--size", "300", "300", "--zoom", "1"},
     true,
     300,
     300,
     1},
    {"at_the_edge_of_the_plane",
     {"map", "2147483647", "2147483647", "2147483640", "2147483647", "2147483647", "2147483640"},
     false,
     0,
     0,
     0},
};

class FarMaps : public MapCommand, public testing::WithParamInterface<FarMap> {};

TEST_P(FarMaps, DrawTheBoundaryThatCrossesTheWindow)
{
    const std::string file = File("far.png");
    std::vector<std::string> args = GetParam().args;
    args.insert(args.end(), {"-o", file});
    const CliRun run = Cli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    if (!GetParam().lineDrawn) {
        EXPECT_NE(run.out.find("to (2147483647,2147483647)"), std::string::npos) << run.out;
        return;
    }
    analysis::MapOptions o;
    o.methods = analysis::TheFourTests();
    o.width = GetParam().width;
    o.height = GetParam().height;
    o.zoom = GetParam().zoom;
    const drawing::MapLayout layout = drawing::LayoutFor(o);
    const QImage image(QString::fromStdString(file));
    ASSERT_EQ(image.size(), layout.image);
    const std::set<QRgb> fills{drawing::colors::kInside.rgb(), drawing::colors::kOutside.rgb(),
                               drawing::colors::kDivisionByZero.rgb(),
                               drawing::colors::kInvalidOperation.rgb(), drawing::colors::kDisagrees.rgb()};
    // The line is blended over the fills, so its pixels are none of them.
    for (std::size_t test = 0; test < 4; ++test) {
        const QRect panel(layout.panelOrigin[test], layout.panel);
        int line = 0;
        for (int y = panel.top(); y <= panel.bottom(); ++y)
            for (int x = panel.left(); x <= panel.right(); ++x)
                line += !fills.contains(image.pixel(x, y));
        EXPECT_GT(line, 50) << "panel " << test;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FarMaps, testing::ValuesIn(kFarMaps),
                         [](const testing::TestParamInfo<FarMap>& row) {
                             return std::string(row.param.name);
                         });

// Leading zeros are decimal, as in every count: no octal, no hex.
struct ZoomText {
    const char* name;
    const char* text;
    int zoom;
};

const ZoomText kZoomTexts[] = {
    {"plain", "4", 4},
    {"leading_zero_is_not_octal", "010", 10},
    {"leading_zero_before_an_eight", "08", 8},
    {"the_largest", "4096", 4096},
};

class ZoomTexts : public MapCommand, public testing::WithParamInterface<ZoomText> {};

TEST_P(ZoomTexts, AreReadAsDecimalCounts)
{
    const std::string file = File("zoom.png");
    const CliRun run = Cli({"map", "1", "2", "3", "4", "5", "6", "--size", "1", "1", "--methods", "area",
                            "--zoom", GetParam().text, "-o", file});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string firstLine = run.out.substr(0, run.out.find('\n'));
    EXPECT_TRUE(firstLine.ends_with(", zoom " + std::to_string(GetParam().zoom))) << firstLine;
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoomTexts, testing::ValuesIn(kZoomTexts),
                         [](const testing::TestParamInfo<ZoomText>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(MapCommand, TheSamePictureForAnyNumberOfThreads)
{
    // A horizontal edge: the line-crossing test fails everywhere, and edges cross many rows.
    std::vector<QByteArray> pictures;
    for (const char* threads : {"1", "2", "3"}) {
        const std::string file = File((std::string("map-") + threads + ".png").c_str());
        const CliRun run = Cli({"map", "10", "10", "200", "10", "100", "150", "--origin", "-5", "0", "--size",
                                "230", "170", "--zoom", "2", "--threads", threads, "-o", file});
        ASSERT_EQ(run.status, 0) << run.err;
        QFile png(QString::fromStdString(file));
        ASSERT_TRUE(png.open(QIODevice::ReadOnly));
        pictures.push_back(png.readAll());
    }
    EXPECT_EQ(pictures[1], pictures[0]);
    EXPECT_EQ(pictures[2], pictures[0]);
}

TEST(MapCommandToStdout, RefusesATerminal)
{
    const CliRun run = Cli({"map", "1", "2", "30", "4", "5", "60", "-o", "-"}, true);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "trilab-cli: -o -: standard output is a terminal; redirect it, or give a file");
    EXPECT_EQ(run.out, "");
}

} // namespace
