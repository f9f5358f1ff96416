#include "Peers.h"

#include <boost/geometry/algorithms/correct.hpp>
#include <boost/geometry/algorithms/covered_by.hpp>
#include <boost/geometry/algorithms/within.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/version.hpp>

namespace peers {

namespace {

namespace bg = boost::geometry;
using Point = bg::model::d2::point_xy<double>;
using Polygon = bg::model::polygon<Point>; // Boost's default: clockwise and closed

// The triangle as the default polygon wants it: correct() closes the ring and orders it
// clockwise, as Boost's documentation tells users to do with a polygon they build. The ring
// is reused, as a caller's loop would, so that no call allocates.
const Polygon& Triangle(double X1, double Y1, double X2, double Y2, double X3, double Y3)
{
    thread_local Polygon polygon;
    polygon.outer().assign({Point(X1, Y1), Point(X2, Y2), Point(X3, Y3)});
    bg::correct(polygon);
    return polygon;
}

} // namespace

bool BoostCoveredBy(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX, double PY)
{
    return bg::covered_by(Point(PX, PY), Triangle(X1, Y1, X2, Y2, X3, Y3));
}

bool BoostWithin(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX, double PY)
{
    return bg::within(Point(PX, PY), Triangle(X1, Y1, X2, Y2, X3, Y3));
}

std::string BoostVersion()
{
    return std::to_string(BOOST_VERSION / 100000) + "." + std::to_string(BOOST_VERSION / 100 % 1000) + "." +
           std::to_string(BOOST_VERSION % 100);
}

} // namespace peers
