// The map's picture and the PNG writer, drawn and encoded by the drawing library alone: every
// point's colour is its method's answer, the legend counts what is drawn, and the bytes are the
// same for any number of threads.

#include "analysis/Methods.h"
#include "drawing/Map.h"
#include "drawing/Png.h"
#include "geometry/ExactClass.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using geometry::Region;

struct PngWindow {
    const char* name;
    geometry::IntTriangle triangle;
    std::int32_t originX, originY, width, height, zoom;
    bool floatMoves = false; // float(x) moves some of the window's points to another place
};

// Blocks of 3 and 4 pixels that straddle the encoder's bands, frames, marks and errors; a vertex
// a billion points away, whose edges cross the window as lines; and a one-pixel map.
const PngWindow kPngWindows[] = {
    {"horizontal_edge_zoom_4", {10, 10, 200, 10, 100, 150}, -5, 0, 230, 170, 4},
    {"clockwise_zoom_3", {10, 10, 60, 180, 200, 50}, 0, 0, 210, 190, 3},
    {"far_vertex_zoom_2", {0, 0, 1073742822, 536871411, 0, 536871411}, 1000, 500, 100, 100, 2},
    {"far_edge_zoom_1",
     {-2000000000, 0, 2000000000, 1000000000, -2000000000, 1000000000},
     -1999999000,
     100,
     300,
     300,
     1,
     true},
};

// Whether float(x) moved the point for `method`: only a method that gets float(x) is asked at
// another point than the map's.
bool Moved(const analysis::Method& method, const geometry::IntTriangle& t, std::int32_t x, std::int32_t y)
{
    const geometry::RealTriangle real{double(t[0]), double(t[1]), double(t[2]),
                                      double(t[3]), double(t[4]), double(t[5])};
    return method.input == analysis::Input::Float &&
           analysis::IsInputRounding(real, x, y, geometry::ClassifyExactly(t, x, y).region);
}

class MapPng : public testing::TestWithParam<PngWindow> {
protected:
    analysis::MapOptions Options(int threads) const
    {
        const PngWindow& w = GetParam();
        analysis::MapOptions o;
        o.methods = analysis::TheFourTests();
        o.window = analysis::IntWindow{w.triangle, w.originX, w.originY};
        o.width = w.width;
        o.height = w.height;
        o.zoom = w.zoom;
        o.threads = threads;
        return o;
    }
};

// The PNG, drawn and compressed band by band, decodes to the picture drawn whole, for any number
// of threads: text, lines and panels alike.
TEST_P(MapPng, DecodesToThePictureDrawnWhole)
{
    const QImage whole = drawing::RenderMap(Options(1));
    for (const int threads : {1, 2, 3}) {
        const QByteArray png = drawing::RenderMapPng(Options(threads));
        const QImage decoded = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(decoded.size(), whole.size()) << threads << " threads";
        EXPECT_TRUE(decoded == whole) << threads << " threads";
    }
}

// The progress reaches the whole run exactly, whatever the threads: every row of points once.
TEST_P(MapPng, ProgressAddsUpToEveryRow)
{
    for (const int threads : {1, 2, 3}) {
        std::atomic<std::int64_t> rows = 0;
        drawing::RenderMapPng(Options(threads),
                              [&rows](std::size_t n) { rows += static_cast<std::int64_t>(n); });
        EXPECT_EQ(rows, std::int64_t{GetParam().height}) << threads << " threads";
    }
}

// Every point's block in every panel holds its test's colour, framed where the exact boundary is
// and marked where the test disagrees with it, or in input rounding's colour where float(x) moved
// the point instead; below 3 pixels a point, the boundary's line may cover a block with a colour
// of its own.
TEST_P(MapPng, EachPointsBlockHasItsAnswersColours)
{
    const analysis::MapOptions o = Options(2);
    const auto& plane = std::get<analysis::IntWindow>(o.window);
    const QImage image = QImage::fromData(drawing::RenderMapPng(o), "PNG");
    const drawing::MapLayout layout = drawing::LayoutFor(o);
    ASSERT_EQ(image.size(), layout.image);
    const std::set<QRgb> fills{
        drawing::colors::kInside.rgb(),         drawing::colors::kOutside.rgb(),
        drawing::colors::kDivisionByZero.rgb(), drawing::colors::kInvalidOperation.rgb(),
        drawing::colors::kDisagrees.rgb(),      drawing::colors::kInputRounding.rgb()};
    const int k = o.zoom;
    int blocks = 0, movedBlocks = 0;
    for (std::size_t m = 0; m < o.methods.size(); ++m)
        for (std::int32_t y = plane.originY; y < plane.originY + o.height; ++y)
            for (std::int32_t x = plane.originX; x < plane.originX + o.width; ++x) {
                const geometry::ExactAnswer exact = geometry::ClassifyExactly(plane.triangle, x, y);
                const analysis::Answer answer = analysis::Ask(*o.methods[m], plane.triangle, {x, y});
                const bool moved = !analysis::IsError(answer) && Moved(*o.methods[m], plane.triangle, x, y);
                const bool wrong = !analysis::IsError(answer) && !moved &&
                                   !analysis::Agrees(answer, exact, o.methods[m]->boundary, plane.triangle);
                movedBlocks += moved;
                const QRgb fill = [&] {
                    switch (answer) {
                    case analysis::Answer::Inside:
                        return drawing::colors::kInside.rgb();
                    case analysis::Answer::Outside:
                        return drawing::colors::kOutside.rgb();
                    case analysis::Answer::DivisionByZero:
                        return drawing::colors::kDivisionByZero.rgb();
                    case analysis::Answer::InvalidOperation:
                        return drawing::colors::kInvalidOperation.rgb();
                    case analysis::Answer::LibraryError:
                        break;
                    }
                    return drawing::colors::kLibraryError.rgb();
                }();
                const bool framed = k >= 3 && exact.InClosedTriangle() && exact.region != Region::Inside;
                const QPoint at = drawing::PixelOf(layout, o, m, x, y);
                const QRgb centre = image.pixel(at + QPoint(k / 2, k / 2)) | 0xff000000u;
                const QRgb corner = image.pixel(at) | 0xff000000u;
                const QRgb wantCentre = moved   ? drawing::colors::kInputRounding.rgb()
                                        : wrong ? drawing::colors::kDisagrees.rgb()
                                                : fill;
                const QRgb wantCorner = framed   ? drawing::colors::kBoundary.rgb()
                                        : k >= 3 ? fill
                                                 : wantCentre;
                if (k < 3 && !fills.contains(centre))
                    continue; // under the line
                ++blocks;
                ASSERT_EQ(centre, wantCentre) << "panel " << m << " point (" << x << "," << y << ")";
                ASSERT_EQ(corner, wantCorner) << "panel " << m << " point (" << x << "," << y << ")";
            }
    EXPECT_GT(blocks, static_cast<int>(o.methods.size()) * o.width * o.height * 9 / 10);
    EXPECT_EQ(movedBlocks > 0, GetParam().floatMoves) << movedBlocks << " moved";
}

// The legend's counts are each panel's points, split by answer as Ask and the exact answer split
// them one point at a time, the answers at points float(x) moved counted apart from the
// disagreements, and the same for any number of threads.
TEST_P(MapPng, LegendCountsEachPanelsPointsByColour)
{
    const analysis::MapOptions o = Options(1);
    const auto& plane = std::get<analysis::IntWindow>(o.window);
    drawing::MapCounts want;
    for (const analysis::Method* method : o.methods) {
        drawing::MapPanelCounts c;
        for (std::int32_t y = plane.originY; y < plane.originY + o.height; ++y)
            for (std::int32_t x = plane.originX; x < plane.originX + o.width; ++x) {
                const analysis::Answer answer = analysis::Ask(*method, plane.triangle, {x, y});
                const geometry::ExactAnswer exact = geometry::ClassifyExactly(plane.triangle, x, y);
                c.answers.Add(answer);
                if (analysis::IsError(answer))
                    continue;
                if (Moved(*method, plane.triangle, x, y))
                    ++c.inputRounding;
                else if (!analysis::Agrees(answer, exact, method->boundary, plane.triangle))
                    ++c.disagrees;
            }
        EXPECT_EQ(c.Points(), std::int64_t{o.width} * o.height) << method->name;
        want.panels.push_back(c);
    }
    // A window with nothing but the right answers would not show that the counts split them.
    EXPECT_TRUE(std::any_of(want.panels.begin(), want.panels.end(), [](const drawing::MapPanelCounts& c) {
        return c.disagrees > 0 || c.answers.Errors() > 0;
    }));
    for (const int threads : {1, 2, 3}) {
        drawing::MapCounts counts;
        drawing::RenderMapPng(Options(threads), {}, &counts);
        ASSERT_EQ(counts.panels.size(), o.methods.size()) << threads << " threads";
        for (std::size_t m = 0; m < o.methods.size(); ++m) {
            const drawing::MapPanelCounts& got = counts.panels[m];
            const drawing::MapPanelCounts& w = want.panels[m];
            EXPECT_EQ(got.Points(), std::int64_t{o.width} * o.height) << threads << " threads, panel " << m;
            EXPECT_EQ(got, w) << threads << " threads, panel " << m;
        }
    }
    drawing::MapCounts whole;
    drawing::RenderMap(o, &whole);
    EXPECT_TRUE(whole == want);
}

// The report's rings: one for each disagreement the legend counts, each around a point the exact
// answer contradicts and float(x) did not move, within its panel, and nothing at all in a panel
// without one.
TEST_P(MapPng, RingsOnlyTheDisagreements)
{
    analysis::MapOptions o = Options(1);
    const auto& plane = std::get<analysis::IntWindow>(o.window);
    o.methods.push_back(analysis::FindMethod("exact")); // a panel that never disagrees
    drawing::MapCounts counts;
    const QImage plain = drawing::RenderMap(o, &counts);
    QImage ringed = plain;
    std::int64_t disagreements = 0;
    for (const drawing::MapPanelCounts& c : counts.panels)
        disagreements += c.disagrees;
    ASSERT_GT(disagreements, 0) << "a window without disagreements shows nothing";
    EXPECT_EQ(drawing::RingDisagreements(o, ringed), disagreements);

    const drawing::MapLayout layout = drawing::LayoutFor(o);
    const double reach = std::max(4.0, 1.25 * o.zoom) + 2; // the ring, its pen and its antialiasing
    for (std::size_t m = 0; m < o.methods.size(); ++m) {
        // The centres of the points this panel's method gets wrong.
        std::vector<QPointF> wrong;
        for (std::int32_t y = plane.originY; y < plane.originY + o.height; ++y)
            for (std::int32_t x = plane.originX; x < plane.originX + o.width; ++x) {
                const analysis::Answer answer = analysis::Ask(*o.methods[m], plane.triangle, {x, y});
                if (!analysis::IsError(answer) && !Moved(*o.methods[m], plane.triangle, x, y) &&
                    !analysis::Agrees(answer, geometry::ClassifyExactly(plane.triangle, x, y),
                                      o.methods[m]->boundary, plane.triangle))
                    wrong.push_back(QPointF(drawing::PixelOf(layout, o, m, x, y)) +
                                    QPointF(o.zoom / 2.0, o.zoom / 2.0));
            }
        ASSERT_EQ(static_cast<std::int64_t>(wrong.size()), counts.panels[m].disagrees) << o.methods[m]->name;
        const QRect panel(layout.panelOrigin[m], layout.panel);
        int changed = 0;
        for (int y = panel.top(); y <= panel.bottom(); ++y)
            for (int x = panel.left(); x <= panel.right(); ++x) {
                if (plain.pixel(x, y) == ringed.pixel(x, y))
                    continue;
                ++changed;
                const bool near = std::any_of(wrong.begin(), wrong.end(), [&](const QPointF& c) {
                    return std::hypot(x + 0.5 - c.x(), y + 0.5 - c.y()) <= reach;
                });
                ASSERT_TRUE(near) << o.methods[m]->name << ": a ring at (" << x << "," << y
                                  << ") around no disagreement";
            }
        EXPECT_EQ(changed > 0, !wrong.empty()) << o.methods[m]->name << ": " << changed << " pixels ringed";
    }
    // Outside the panels, the picture is the map's own.
    QImage outside = ringed;
    for (std::size_t m = 0; m < o.methods.size(); ++m)
        for (int y = layout.panelOrigin[m].y(); y < layout.panelOrigin[m].y() + layout.panel.height(); ++y)
            for (int x = layout.panelOrigin[m].x(); x < layout.panelOrigin[m].x() + layout.panel.width(); ++x)
                outside.setPixel(x, y, plain.pixel(x, y));
    EXPECT_TRUE(outside == plain);
}

INSTANTIATE_TEST_SUITE_P(Windows, MapPng, testing::ValuesIn(kPngWindows),
                         [](const testing::TestParamInfo<PngWindow>& row) {
                             return std::string(row.param.name);
                         });

struct PngColours {
    const char* name;
    int colours; // distinct colours in the picture
    bool indexed;
};

// A palette holds 256 colours; one more and the picture is written as RGB, drawn a second time.
const PngColours kPngColours[] = {
    {"one_colour", 1, true},
    {"a_full_palette", 256, true},
    {"one_more_than_a_palette", 257, false},
    {"thousands", 70000, false},
};

class EncodePng : public testing::TestWithParam<PngColours> {};

TEST_P(EncodePng, DecodesToThePictureWithTheSameBytesForAnyThreads)
{
    // 300 rows: several bands, the last one short. The colours appear first far down the picture.
    const QSize size(317, 300);
    const int colours = GetParam().colours;
    auto colourAt = [&](int x, int y) {
        const int i = (x * 7 + y * 131) % colours;
        return qRgb(i % 256, (i / 256) % 256, 255 - i / 65536);
    };
    QImage want(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            want.setPixel(x, y, colourAt(x, y));
    const drawing::BandPainter draw = [&](QImage& band, int top) {
        for (int y = 0; y < band.height(); ++y)
            for (int x = 0; x < band.width(); ++x)
                band.setPixel(x, y, colourAt(x, top + y));
    };
    const QByteArray png = drawing::EncodePng(size, draw, 1);
    EXPECT_EQ(drawing::EncodePng(size, draw, 3), png);
    const QImage decoded = QImage::fromData(png, "PNG");
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.format() == QImage::Format_Indexed8, GetParam().indexed) << decoded.format();
    EXPECT_TRUE(decoded.convertToFormat(QImage::Format_RGB32) == want);
}

INSTANTIATE_TEST_SUITE_P(Colours, EncodePng, testing::ValuesIn(kPngColours),
                         [](const testing::TestParamInfo<PngColours>& row) {
                             return std::string(row.param.name);
                         });

struct LegendCase {
    const char* name;
    const char* method;
    drawing::MapPanelCounts counts;
    const char* line;
};

drawing::MapPanelCounts Counts(std::int64_t inside, std::int64_t outside, std::int64_t divisionByZero,
                               std::int64_t invalidOperation, std::int64_t libraryError,
                               std::int64_t disagrees, std::int64_t inputRounding = 0)
{
    using analysis::Answer;
    drawing::MapPanelCounts c;
    c.answers.Add(Answer::Inside, inside);
    c.answers.Add(Answer::Outside, outside);
    c.answers.Add(Answer::DivisionByZero, divisionByZero);
    c.answers.Add(Answer::InvalidOperation, invalidOperation);
    c.answers.Add(Answer::LibraryError, libraryError);
    c.disagrees = disagrees;
    c.inputRounding = inputRounding;
    return c;
}

const LegendCase kLegends[] = {
    // A test gets float(x), and shows the points it moved, none included.
    {"a_test", "area", Counts(3, 5, 0, 0, 0, 1),
     "area:  inside 3,  outside 5,  division by zero 0,  invalid operation 0,  input rounding 0,  "
     "disagrees with exact 1"},
    {"a_test_with_errors", "lines", Counts(1, 2, 4, 7, 0, 2),
     "lines:  inside 1,  outside 2,  division by zero 4,  invalid operation 7,  input rounding 0,  "
     "disagrees with exact 2"},
    {"a_test_with_input_rounding", "sides", Counts(6, 9, 0, 0, 0, 1, 4),
     "sides:  inside 6,  outside 9,  division by zero 0,  invalid operation 0,  input rounding 4,  "
     "disagrees with exact 1"},
    // A library's method shows its library errors, none included.
    {"a_library", "geos", Counts(10, 20, 0, 0, 0, 0),
     "geos:  inside 10,  outside 20,  division by zero 0,  invalid operation 0,  library error 0,  "
     "disagrees with exact 0"},
    // Anyone else only where one was raised.
    {"a_library_error_elsewhere", "exact", Counts(1, 0, 0, 0, 2, 0),
     "exact:  inside 1,  outside 0,  division by zero 0,  invalid operation 0,  library error 2,  "
     "disagrees with exact 0"},
};

class LegendLine : public testing::TestWithParam<LegendCase> {};

TEST_P(LegendLine, CountsEachColourOfItsPanel)
{
    const analysis::Method* method = analysis::FindMethod(GetParam().method);
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(drawing::LegendCountLine(*method, GetParam().counts), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Counts, LegendLine, testing::ValuesIn(kLegends),
                         [](const testing::TestParamInfo<LegendCase>& row) {
                             return std::string(row.param.name);
                         });

// An open method's map counts its edge and vertex points outside, and agrees with the exact
// answer there: Boost's within is exact on small integers, so it differs from the closed exact
// answer by exactly the boundary's points.
TEST(MapOpenRule, TheBoundaryIsOutsideAndAgrees)
{
    analysis::MapOptions o;
    const analysis::IntWindow plane{{10, 10, 40, 16, 16, 40}, 5, 5};
    o.window = plane;
    o.width = 45;
    o.height = 45;
    o.threads = 1;
    o.methods = {analysis::FindMethod("exact"), analysis::FindMethod("boost-within")};
    drawing::MapCounts counts;
    drawing::RenderMap(o, &counts);
    ASSERT_EQ(counts.panels.size(), 2u);
    std::int64_t boundary = 0;
    for (std::int32_t y = plane.originY; y < plane.originY + o.height; ++y)
        for (std::int32_t x = plane.originX; x < plane.originX + o.width; ++x) {
            const geometry::ExactAnswer exact = geometry::ClassifyExactly(plane.triangle, x, y);
            boundary += exact.InClosedTriangle() && exact.region != Region::Inside;
        }
    ASSERT_GT(boundary, 0);
    EXPECT_EQ(counts.panels[1].disagrees, 0);
    using analysis::Answer;
    EXPECT_EQ(counts.panels[0].answers[Answer::Inside] - counts.panels[1].answers[Answer::Inside], boundary);
    EXPECT_EQ(counts.panels[1].answers[Answer::Outside] - counts.panels[0].answers[Answer::Outside],
              boundary);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen"); // fonts for the legend, and no display
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
