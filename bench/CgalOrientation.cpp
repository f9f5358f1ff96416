/*
 * Decides whether a point is in a triangle from the signs of three CGAL orientation predicates,
 * one for each directed edge.
 */
#include "CgalOrientation.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

namespace cgal_bench {

bool InClosedTriangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, std::int32_t X3,
                      std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    using Point = CGAL::Exact_predicates_inexact_constructions_kernel::Point_2;
    // A double holds every 32-bit integer exactly, so converting the coordinates loses nothing.
    const Point a(X1, Y1), b(X2, Y2), c(X3, Y3), p(PX, PY);
    const CGAL::Orientation o1 = CGAL::orientation(a, b, p), o2 = CGAL::orientation(b, c, p),
                            o3 = CGAL::orientation(c, a, p);
    const bool positive = o1 == CGAL::POSITIVE || o2 == CGAL::POSITIVE || o3 == CGAL::POSITIVE;
    const bool negative = o1 == CGAL::NEGATIVE || o2 == CGAL::NEGATIVE || o3 == CGAL::NEGATIVE;
    // Only mixed signs mean outside, so either winding works, and a zero, on an edge's line, never
    // rejects by itself.
    return !(positive && negative);
}

} // namespace cgal_bench
