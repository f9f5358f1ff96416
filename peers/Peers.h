#pragma once

// The point-in-triangle tests people reach for instead of writing their own, each used the way
// its library's documentation shows. They take doubles, as their users pass them; a double
// holds every 32-bit integer exactly, so trilab's integer points arrive unchanged. "Closed"
// counts the boundary (edges and vertices) as inside, "open" counts it as outside. Coordinates
// are finite: for NaN or infinity only GEOS promises anything (it throws).
//
// Only this library includes CGAL, GEOS and Boost.Geometry; callers see plain functions.

#include <array>
#include <string>

namespace peers {

/// CGAL's filtered exact orientation predicate (Epick), three calls; closed. A degenerate
/// triangle is answered exactly as the segment or point it is.
bool CgalContains(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX, double PY);

/// The same answer through Triangle_2::bounded_side (after CGAL's own degeneracy check): the
/// form CgalContains was measured against, kept for the benchmark that chose between them.
bool CgalContainsBoundedSide(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX,
                             double PY);

/// GEOS's orientation index through its C API, three calls; closed, degenerate triangles exact.
/// Throws std::runtime_error carrying GEOS's message when GEOS reports an error, and why where
/// its library could not be loaded (tried once per process).
bool GeosContains(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX, double PY);

/// Why GEOS cannot answer in this process, the library named: it could not be loaded. nullptr
/// where it can. Loads it the first time it is asked.
const char* GeosUnavailable();

/// Boost.Geometry's covered_by of a point in a polygon, default strategies; closed. Degenerate
/// triangles get whatever Boost answers; anything Boost throws is passed on.
bool BoostCoveredBy(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX, double PY);

/// Boost.Geometry's within, default strategies; open (the boundary is outside).
bool BoostWithin(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX, double PY);

/// The test people write by hand: three cross products in double, inside unless one is
/// negative and another positive; closed. No special case for degenerate triangles.
bool DoubleContains(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX, double PY);

/// The point's side of the edges A->B, B->C, C->A as the method computes it, signed as
/// (P - U) x (V - U): -1, 0 or 1 for the orientation predicates, the rounded cross products for
/// the double test. What an explanation shows beside the exact values.
std::array<int, 3> CgalSides(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX,
                             double PY);
std::array<int, 3> GeosSides(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX,
                             double PY);
std::array<double, 3> DoubleSides(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX,
                                  double PY);

/// CGAL's exact orientation predicate (Epick) for A, B, C: 1 counter-clockwise, -1 clockwise,
/// 0 collinear; the sign of (B - A) x (C - A).
int CgalOrientation(double ax, double ay, double bx, double by, double cx, double cy);

/// The versions compiled in (CGAL, Boost) or loaded (GEOS), e.g. "5.5.1", "3.11.1", "1.74.0";
/// GEOS's is "(not loadable)" where its library cannot be loaded.
std::string CgalVersion();
std::string GeosVersion();
std::string BoostVersion();

} // namespace peers
