// The exact answer for 32-bit coordinates on named cases: each region, each degenerate shape, and
// the corners of the 32-bit plane.

#include "geometry/ExactClass.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using geometry::Region;
using geometry::Shape;

// One row of the table: a triangle as the x, y pairs of A, B and C, a point, and the answer stated
// as constants, so the test leans on no second implementation.
struct ExactCase {
    const char* name;
    geometry::IntTriangle triangle;
    std::int32_t px, py;
    // The shape belongs to the triangle alone, so it stays Proper for a point outside; the region
    // places the point.
    Shape shape;
    Region region;
};

constexpr geometry::IntTriangle kT1{10, 10, 200, 50, 60, 180};
// Both legs are 2^32 - 1 long, so a coordinate difference overflows 32 bits, and twice the area,
// (2^32 - 1)^2, overflows a signed 64-bit integer.
constexpr geometry::IntTriangle kHuge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
// Twice its area is -1, from two products near 2^64 that round to the same double.
constexpr geometry::IntTriangle kSliver{INT32_MIN,     INT32_MIN,     INT32_MAX,
                                        INT32_MAX - 1, INT32_MAX - 1, INT32_MAX - 2};

// Where several regions fit, the rows fix which one is reported. On the collinear triangle, (50,
// 50) lies on both A-B and C-A and must give EdgeAB; with A and B both at (0, 0), (5, 0) lies on
// B-C and C-A and must give EdgeBC; with all three vertices at (5, 5), that point must give
// VertexA.
const ExactCase kExact[] = {
    {"interior", kT1, 80, 80, Shape::Proper, Region::Inside},
    {"exterior", kT1, 300, 300, Shape::Proper, Region::Outside},
    {"edge_AB", kT1, 105, 30, Shape::Proper, Region::EdgeAB},
    {"edge_BC", kT1, 186, 63, Shape::Proper, Region::EdgeBC},
    {"edge_CA", kT1, 45, 129, Shape::Proper, Region::EdgeCA},
    {"vertex_A", kT1, 10, 10, Shape::Proper, Region::VertexA},
    {"vertex_B", kT1, 200, 50, Shape::Proper, Region::VertexB},
    {"vertex_C", kT1, 60, 180, Shape::Proper, Region::VertexC},
    {"on_edge_line_beyond_vertex", kT1, 295, 70, Shape::Proper, Region::Outside},
    {"collinear_between", {0, 0, 100, 100, 200, 200}, 50, 50, Shape::Collinear, Region::EdgeAB},
    {"collinear_beyond", {0, 0, 100, 100, 200, 200}, 300, 300, Shape::Collinear, Region::Outside},
    {"collinear_off_line", {0, 0, 100, 100, 200, 200}, 10, 50, Shape::Collinear, Region::Outside},
    {"coincident_at_vertex", {5, 5, 5, 5, 5, 5}, 5, 5, Shape::Coincident, Region::VertexA},
    {"coincident_elsewhere", {5, 5, 5, 5, 5, 5}, 6, 5, Shape::Coincident, Region::Outside},
    {"two_coincident_on_edge", {0, 0, 0, 0, 10, 0}, 5, 0, Shape::Collinear, Region::EdgeBC},
    // The hypotenuse B-C is the line x + y = -1.
    {"huge_interior", kHuge, -1, -1, Shape::Proper, Region::Inside},
    {"huge_on_hypotenuse", kHuge, 0, -1, Shape::Proper, Region::EdgeBC},
    {"huge_just_outside", kHuge, 0, 0, Shape::Proper, Region::Outside},
    // Where doubles cannot tell: the area, and at (0, 0) side B-C (exactly 1), round to zero.
    {"sliver_area_rounds_to_zero", kSliver, 0, INT32_MIN, Shape::Proper, Region::Outside},
    {"sliver_side_rounds_to_zero", kSliver, 0, 0, Shape::Proper, Region::Outside},
    {"sliver_vertex_C", kSliver, INT32_MAX - 1, INT32_MAX - 2, Shape::Proper, Region::VertexC},
};

class ExactClassification : public testing::TestWithParam<ExactCase> {};

TEST_P(ExactClassification, ShapeAndRegion)
{
    const ExactCase& c = GetParam();
    const geometry::ExactAnswer answer = geometry::ClassifyExactly(c.triangle, c.px, c.py);
    // Both checks are EXPECT, so a wrong shape does not hide the result for the region.
    EXPECT_EQ(geometry::Describe(answer.shape), geometry::Describe(c.shape));
    EXPECT_EQ(geometry::Describe(answer.region), geometry::Describe(c.region));
}

INSTANTIATE_TEST_SUITE_P(Cases, ExactClassification, testing::ValuesIn(kExact),
                         [](const testing::TestParamInfo<ExactCase>& row) {
                             // GoogleTest needs these names unique and made of letters, digits and
                             // underscores, which binds the name of a new row too.
                             return std::string(row.param.name);
                         });

} // namespace
