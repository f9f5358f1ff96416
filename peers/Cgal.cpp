#include "Peers.h"
#include "Sides.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/version.h>

// Two forms of the same closed test, side by side in one process (BM_CgalForm in
// bench/PeersBench.cpp, 32-bit triangles): three orientation calls took 0.55 of the time of
// the degeneracy check plus Triangle_2::bounded_side on points spread around the triangle,
// and 0.7 on points next to an edge, where both fall back to exact arithmetic. CgalContains
// uses the orientations.

namespace peers {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_2;

int Side(const Point& u, const Point& v, const Point& p)
{
    return static_cast<int>(CGAL::orientation(u, v, p));
}

// On the segment or point a degenerate triangle's vertices span, given P on their line.
bool OnHull(const Point& a, const Point& b, const Point& c, const Point& p)
{
    return CGAL::collinear_are_ordered_along_line(a, p, b) ||
           CGAL::collinear_are_ordered_along_line(b, p, c) || CGAL::collinear_are_ordered_along_line(c, p, a);
}

} // namespace

bool CgalContains(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX, double PY)
{
    const Point a(X1, Y1), b(X2, Y2), c(X3, Y3), p(PX, PY);
    return ClosedFromSides(Side(a, b, p), Side(b, c, p), Side(c, a, p), [&] { return OnHull(a, b, c, p); });
}

bool CgalContainsBoundedSide(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX,
                             double PY)
{
    const Point a(X1, Y1), b(X2, Y2), c(X3, Y3), p(PX, PY);
    const Kernel::Triangle_2 triangle(a, b, c);
    // bounded_side requires a proper triangle.
    if (triangle.is_degenerate())
        return CGAL::collinear(a, b, p) && CGAL::collinear(b, c, p) && CGAL::collinear(c, a, p) &&
               OnHull(a, b, c, p);
    return triangle.bounded_side(p) != CGAL::ON_UNBOUNDED_SIDE;
}

std::string CgalVersion()
{
    return CGAL_VERSION_STR;
}

} // namespace peers
