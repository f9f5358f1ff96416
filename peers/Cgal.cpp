#include "Peers.h"
#include "Sides.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/version.h>

// Two forms of the same closed test, timed side by side in one process (BM_Peer/cgal and
// BM_Peer/cgal_bounded_side in bench/PeersBench.cpp; thread CPU time, medians of 20 interleaved
// repetitions, a busy 2-core machine). Three orientation calls: 7.7 ns at points around a small
// triangle, 125 ns next to an edge at 32-bit coordinates, where the filter fails and exact
// arithmetic decides. The degeneracy check plus Triangle_2::bounded_side: 59 ns and 2.6 us, as
// its exact fallback redoes the whole predicate in rationals. Over two runs the orientations
// were 5 to 8 times faster on the first set and 17 to 20 times on the second, so they are used.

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

std::array<int, 3> CgalSides(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX,
                             double PY)
{
    const Point a(X1, Y1), b(X2, Y2), c(X3, Y3), p(PX, PY);
    // orientation(U, V, P) is the sign of (V - U) x (P - U), the opposite of (P - U) x (V - U).
    return {-Side(a, b, p), -Side(b, c, p), -Side(c, a, p)};
}

int CgalOrientation(double ax, double ay, double bx, double by, double cx, double cy)
{
    return Side(Point(ax, ay), Point(bx, by), Point(cx, cy));
}

std::string CgalVersion()
{
    return CGAL_VERSION_STR;
}

} // namespace peers
