#pragma once

// Triangle meshes from files, for counting seams on them: readers of Wavefront OBJ, OFF and WKT,
// the checks that make a list of triangles a mesh, the points asked on it, and how many of its
// triangles claim each point under each method.

#include "IntPoint.h"
#include "Methods.h"
#include "SeamCounts.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace analysis {

/// The bounds of what a mesh file may hold, so that a hostile file fills no memory: its size,
/// its vertices and its triangles.
inline constexpr std::int64_t kMaxMeshBytes = std::int64_t{256} << 20;
inline constexpr std::int64_t kMaxMeshVertices = 3'000'000; // a WKT triangle brings its three
inline constexpr std::int64_t kMaxMeshTriangles = 1'000'000;

/// A mesh file that is not a mesh: the message names the file and the line (and the column
/// where a reader stopped), as "mesh.obj:12:7: ...".
class MeshError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class MeshFormat : std::uint8_t { Obj, Off, Wkt };

/// "obj", "off" or "wkt".
std::string_view Describe(MeshFormat format);

/// The format a file's name says (.obj, .off, .wkt, .txt for WKT, in any case), or nothing.
std::optional<MeshFormat> FormatOfName(std::string_view fileName);

/// A mesh as its file lists it: the vertices' x and y (z dropped) and the triangles as indices
/// from 0, each with the line that gave it.
struct MeshFile {
    std::vector<RealPoint> vertices;
    std::vector<std::array<std::int64_t, 3>> triangles;
    std::vector<std::int64_t> lines;   // one per triangle
    std::vector<std::int64_t> columns; // where on its line the triangle starts

    friend bool operator==(const MeshFile&, const MeshFile&) = default;
};

/// Reads the text of `fileName` strictly: every number through ReadReal (the nearest double),
/// OBJ's `v x y [z [w]]` and `f i j k` (`i/t/n` forms, negative indices counting back from the
/// last vertex; other statements ignored), OFF's header, counts and faces of three, WKT's TIN
/// and MULTIPOLYGON (or POLYGON) of closed rings of four points. A byte-order mark and CRLF line
/// ends are read as plain text. Anything else is a MeshError with the line and column.
MeshFile ReadMeshFile(std::string_view text, MeshFormat format, std::string_view fileName);

/// The mesh in that format, every coordinate exactly (as a hex float where a decimal would
/// not be), for round trips.
std::string WriteMeshFile(const MeshFile& mesh, MeshFormat format);

/// A mesh that passed the checks: vertices with the same x and y are one (found exactly), no
/// triangle is degenerate or repeated, an edge belongs to at most two triangles, and every edge
/// two share is traversed in opposite directions, the two on its two sides.
struct Mesh {
    std::vector<RealPoint> vertices;
    std::vector<std::array<std::int32_t, 3>> triangles; // into vertices
    std::vector<std::int64_t> lines, columns;           // where each triangle is in the file
    bool integers = false;                              // every coordinate a 32-bit integer
    struct Edge {
        std::int32_t a = 0, b = 0;          // vertices, as the first triangle traverses it
        std::int32_t first = 0, second = 0; // the triangles
    };
    std::vector<Edge> shared;        // the edges two triangles share
    std::vector<std::int32_t> inner; // vertices whose every edge is shared: inside the mesh

    geometry::RealTriangle RealTriangleOf(std::size_t t) const;
    geometry::IntTriangle IntTriangleOf(std::size_t t) const; // where `integers` holds
};

/// Checks that the file's triangles make a mesh; a MeshError naming the file and the line of the
/// triangle at fault (and of the other one) where they do not.
Mesh CheckMesh(const MeshFile& file, std::string_view fileName);

/// Point i of a run of `seed` drawn from stream i: in turn on a shared edge (exactly on it; for
/// integers a lattice point), a vertex inside the mesh, and at random inside a triangle, each
/// kind falling back to the next where the mesh has none. Every point is inside the mesh's union
/// and off its outer boundary, but for a mesh with none of these (a lone triangle with no lattice
/// point inside), which gets its first corner. Integers for an integer mesh.
RealPoint MeshPoint(const Mesh& mesh, std::uint64_t seed, std::uint64_t i);

/// A point where a method cracks (no triangle claims it) or overlaps (two or more do), with the
/// two triangles at the point: for an overlap the first two that claim it, for a crack those that
/// hold it exactly (one for a point inside a triangle).
struct SeamExample {
    std::size_t method = 0; // its place in the methods asked
    std::uint64_t point = 0;
    RealPoint at{};
    int claims = 0;
    std::vector<std::int32_t> triangles;
    bool integers = false;  // asked with the integer forms
    std::uint64_t line = 0; // of a user's point, its line in the input
};

struct MeshSeams {
    std::vector<SeamCounts> counts;    // one per method, in the order asked
    std::vector<SeamExample> examples; // up to `examples` per method, in the order of the points
};

/// The box a point must lie in for a triangle to be asked there, x0, y0, x1, y1: the triangle's
/// own, widened by an eighth of its size on each side and by more than float rounding moves a
/// coordinate (a method that claims a point farther out is not counted).
std::array<long double, 4> AskedBox(const geometry::RealTriangle& triangle);

/// Whether (x, y) lies in the triangle's AskedBox.
bool InAskedBox(const geometry::RealTriangle& triangle, long double x, long double y);

/// Per triangle, which of its edges are on the mesh's outline, shared with no other triangle:
/// bit k for the edge from its corner k to the next.
std::vector<std::uint8_t> OutlineEdges(const Mesh& mesh);

/// Where a point is on a mesh, as seams and map --mesh count it: inside its union and off its
/// outline (where each point should be in exactly one triangle, and none is a crack), on its
/// outline (an edge of one triangle only, where an open method rightly claims none), or outside.
enum class MeshPlace : std::uint8_t { Inside, Outline, Outside };

/// Whether (x, y) is on the segment x1 y1 x2 y2, its ends included, found exactly.
bool OnSegment(const std::array<double, 4>& segment, double x, double y);

/// The point's place from the triangles near it (every one whose closed triangle holds it among
/// them) and the outline's edges near it (every one through it among them): inside where the
/// exact closed test puts it in a triangle and no edge of the outline passes through it.
template <typename Triangles, typename Segments, typename Point>
MeshPlace PlaceOnMesh(const Triangles& near, const Segments& outline, Point p)
{
    static const Method* const exact = FindMethod("exact");
    if (ClaimCount(*exact, near, p) == 0)
        return MeshPlace::Outside;
    for (const std::array<double, 4>& s : outline)
        if (OnSegment(s, static_cast<double>(p.x), static_cast<double>(p.y)))
            return MeshPlace::Outline;
    return MeshPlace::Inside;
}

/// The claims at points 0..points-1 of `seed` on the mesh, as study counts them on its seam
/// classes; each point asks the triangles that a uniform grid over the mesh finds near it (whose
/// box, widened by an eighth of its size on each side, holds the point). The same result for
/// any number of threads; run within WithThreads to choose them.
MeshSeams CountMeshSeams(const Mesh& mesh, std::span<const Method* const> methods, std::uint64_t seed,
                         std::int64_t points, std::int64_t examples);

/// A user's point: where it is, whether both its coordinates were read as 32-bit integers (as
/// check's integer run takes them), and its line in the input.
struct MeshInputPoint {
    RealPoint at{};
    bool integers = false;
    std::uint64_t line = 0;
};

/// A user's points on a mesh: the claims at those inside its union and off its outline, counted
/// as at sampled points (an example's `point` is its place among the points read), and apart from
/// them those outside the mesh and those on its outline, in no method's counts.
struct MeshInputSeams {
    MeshSeams seams;
    std::int64_t read = 0;     // every point given
    std::int64_t outside = 0;  // of them, outside the mesh
    std::int64_t outline = 0;  // on an edge of one triangle only
    std::int64_t integers = 0; // of those inside, asked with the integer forms
};

/// Asks a mesh at a user's points, a chunk at a time, so that no input is held whole. On a mesh of
/// 32-bit integers a point of two 32-bit integers is asked with the methods' integer forms and any
/// other at doubles; on any other mesh every point is asked at doubles. The same result for any
/// number of threads and however the points are cut into chunks; call Add within WithThreads to
/// choose the threads.
class MeshAsker {
public:
    MeshAsker(const Mesh& mesh, std::span<const Method* const> methods, std::int64_t examples);
    MeshAsker(const MeshAsker&) = delete;
    MeshAsker& operator=(const MeshAsker&) = delete;
    ~MeshAsker();

    /// Asks the points, which follow those given before.
    void Add(std::span<const MeshInputPoint> points);

    /// What the points so far gave, the examples in the order of the methods.
    MeshInputSeams Result() const;

private:
    struct Grids;
    const Mesh& mesh_;
    std::vector<const Method*> methods_;
    std::int64_t examples_;
    std::unique_ptr<Grids> grids_;
    MeshInputSeams result_;
};

} // namespace analysis
