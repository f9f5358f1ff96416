#include "Peers.h"
#include "Sides.h"

#include <geos_c.h>

#include <dlfcn.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace peers {

namespace {

// GEOS is loaded the first time one of its methods runs, not when a program starts: most runs
// of trilab-cli never call it, and loading it with the C++ library behind it was most of their
// start-up. Its C API has kept this name since it began.
constexpr const char* kGeosLibrary = "libgeos_c.so.1";

// The functions of GEOS's C API that trilab calls.
struct GeosApi {
    decltype(&GEOS_init_r) init;
    decltype(&GEOS_finish_r) finish;
    decltype(&GEOSContext_setNoticeMessageHandler_r) setNoticeHandler;
    decltype(&GEOSContext_setErrorMessageHandler_r) setErrorHandler;
    decltype(&GEOSOrientationIndex_r) orientationIndex;
    decltype(&GEOSversion) version;
};

template <typename Function>
void Resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr)
        throw std::runtime_error(std::string(kGeosLibrary) + " has no " + name);
}

GeosApi LoadGeos()
{
    void* library = dlopen(kGeosLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        throw std::runtime_error(std::string("GEOS could not be loaded: ") + (why ? why : kGeosLibrary));
    }
    GeosApi api{};
    try {
        Resolve(library, "GEOS_init_r", api.init);
        Resolve(library, "GEOS_finish_r", api.finish);
        Resolve(library, "GEOSContext_setNoticeMessageHandler_r", api.setNoticeHandler);
        Resolve(library, "GEOSContext_setErrorMessageHandler_r", api.setErrorHandler);
        Resolve(library, "GEOSOrientationIndex_r", api.orientationIndex);
        Resolve(library, "GEOSversion", api.version);
    } catch (...) {
        dlclose(library);
        throw;
    }
    return api; // the library stays loaded for the life of the process
}

// The one attempt to load GEOS: its functions, or why there are none.
struct Loaded {
    GeosApi api{};
    std::optional<std::runtime_error> failure;
};

// Made by the first thread that asks. A failure is kept, not retried: a missing library is
// searched for in every folder at each attempt, which made a run of GEOS answers crawl.
const Loaded& Geos()
{
    static const Loaded loaded = [] {
        try {
            return Loaded{LoadGeos(), std::nullopt};
        } catch (const std::exception& e) {
            return Loaded{{}, std::runtime_error(e.what())};
        }
    }();
    return loaded;
}

// A context per thread, as GEOS's reentrant API asks, created on the thread's first call. Its
// error handler keeps GEOS's message for the exception; notices are dropped. Where GEOS could
// not be loaded, or gave no context, every call throws why, and nothing is tried again.
class GeosContext {
public:
    GeosContext() : api_(Geos().api), failure_(Geos().failure)
    {
        if (failure_)
            return;
        handle_ = api_.init();
        if (handle_ == nullptr) {
            failure_.emplace("GEOS could not create a context");
            return;
        }
        api_.setNoticeHandler(handle_, &Ignore, nullptr);
        api_.setErrorHandler(handle_, &Keep, &lastError_);
    }
    ~GeosContext()
    {
        if (handle_ != nullptr)
            api_.finish(handle_);
    }
    GeosContext(const GeosContext&) = delete;
    GeosContext& operator=(const GeosContext&) = delete;

    /// -1, 0 or 1: P right of, on, or left of the line U-V. Throws with GEOS's message.
    int Side(double ux, double uy, double vx, double vy, double px, double py)
    {
        if (failure_)
            throw *failure_;
        const int side = api_.orientationIndex(handle_, ux, uy, vx, vy, px, py);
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

    const GeosApi& api_;
    std::optional<std::runtime_error> failure_;
    GEOSContextHandle_t handle_ = nullptr;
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

const char* GeosUnavailable()
{
    const Loaded& geos = Geos();
    return geos.failure ? geos.failure->what() : nullptr;
}

std::string GeosVersion()
{
    // "3.11.1-CAPI-1.17.1": the library's version is the part before the C API's.
    const Loaded& geos = Geos();
    if (geos.failure)
        return "(not loadable)"; // the geos method says why when it runs
    const std::string full = geos.api.version();
    return full.substr(0, full.find('-'));
}

} // namespace peers
