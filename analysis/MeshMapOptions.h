#pragma once

// A mesh's map: its triangles and its outline in a map's options, for map --mesh and the report.

#include "MapOptions.h"
#include "Mesh.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace analysis {

/// Puts the mesh's triangles in `o` and its outline, the edges no second triangle shares, where a
/// point claimed by none is no crack.
inline void SetMapMesh(MapOptions& o, const Mesh& mesh, std::string name)
{
    o.meshName = std::move(name);
    o.mesh.clear();
    o.meshOutline.clear();
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
        o.mesh.push_back(mesh.RealTriangleOf(t));
    const std::vector<std::uint8_t> outline = OutlineEdges(mesh);
    const auto at = [&mesh](std::int32_t v) { return mesh.vertices[static_cast<std::size_t>(v)]; };
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
        for (std::size_t k = 0; k < 3; ++k)
            if (outline[t] & (1u << k)) {
                const std::int32_t v = mesh.triangles[t][k], w = mesh.triangles[t][(k + 1) % 3];
                o.meshOutline.push_back({at(v).x, at(v).y, at(w).x, at(w).y});
            }
}

/// The mesh's bounding box as a triangle of two of its corners and a third, (min x, min y),
/// (max x, max y) and (min x, max y): a triangle whose box it is, around which a map's window is
/// placed as around a triangle's.
inline geometry::RealTriangle MeshBoxTriangle(const Mesh& mesh)
{
    double minX = mesh.vertices[0].x, maxX = minX, minY = mesh.vertices[0].y, maxY = minY;
    for (const RealPoint& v : mesh.vertices) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    return {minX, minY, maxX, maxY, minX, maxY};
}

} // namespace analysis
