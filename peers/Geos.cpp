#include "Peers.h"
#include "Sides.h"

#include <geos_c.h>

#include <stdexcept>
#include <string>

namespace peers {

namespace {

// A context per thread, as GEOS's reentrant API asks, created on the thread's first call. Its
// error handler keeps GEOS's message for the exception; notices are dropped.
class GeosContext {
public:
    GeosContext() : handle_(GEOS_init_r())
    {
        if (handle_ == nullptr)
            throw std::runtime_error("GEOS could not create a context");
        GEOSContext_setNoticeMessageHandler_r(handle_, &Ignore, nullptr);
        GEOSContext_setErrorMessageHandler_r(handle_, &Keep, &lastError_);
    }
    ~GeosContext() { GEOS_finish_r(handle_); }
    GeosContext(const GeosContext&) = delete;
    GeosContext& operator=(const GeosContext&) = delete;

    /// -1, 0 or 1: P right of, on, or left of the line U-V. Throws with GEOS's message.
    int Side(double ux, double uy, double vx, double vy, double px, double py)
    {
        const int side = GEOSOrientationIndex_r(handle_, ux, uy, vx, vy, px, py);
        if (side == 2) { // GEOS caught an exception and reported it to the handler
            std::string message = lastError_.empty() ? "GEOS reported an error" : lastError_;
            lastError_.clear();
            throw std::runtime_error(message);
        }
        return side;
    }

private:
    static void Ignore(const char*, void*) {}
    static void Keep(const char* message, void* lastError)
    {
        try { // called from C: nothing may escape
            *static_cast<std::string*>(lastError) = message != nullptr ? message : "";
        } catch (...) {
        }
    }

    GEOSContextHandle_t handle_;
    std::string lastError_;
};

GeosContext& Context()
{
    thread_local GeosContext context;
    return context;
}

} // namespace

bool GeosContains(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX, double PY)
{
    GeosContext& geos = Context();
    // The comparisons of coordinates are exact: the point is on the line already.
    auto onHull = [&] {
        auto between = [](double u, double v, double w) { return (u <= w && w <= v) || (v <= w && w <= u); };
        auto onSegment = [&](double ux, double uy, double vx, double vy) {
            return between(ux, vx, PX) && between(uy, vy, PY);
        };
        return onSegment(X1, Y1, X2, Y2) || onSegment(X2, Y2, X3, Y3) || onSegment(X3, Y3, X1, Y1);
    };
    return ClosedFromSides(geos.Side(X1, Y1, X2, Y2, PX, PY), geos.Side(X2, Y2, X3, Y3, PX, PY),
                           geos.Side(X3, Y3, X1, Y1, PX, PY), onHull);
}

std::array<int, 3> GeosSides(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX,
                             double PY)
{
    GeosContext& geos = Context();
    // The index is left-positive, as (V - U) x (P - U): the opposite of (P - U) x (V - U).
    return {-geos.Side(X1, Y1, X2, Y2, PX, PY), -geos.Side(X2, Y2, X3, Y3, PX, PY),
            -geos.Side(X3, Y3, X1, Y1, PX, PY)};
}

std::string GeosVersion()
{
    // "3.11.1-CAPI-1.17.1": the library's version is the part before the C API's.
    const std::string full = GEOSversion();
    return full.substr(0, full.find('-'));
}

} // namespace peers
