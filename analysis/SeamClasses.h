#pragma once

// The generators of the classes of seams, for InputClasses.cpp's table: small meshes whose
// triangles share edges and vertices, and points where a mesh's triangles meet.

#include "InputClasses.h"

namespace analysis::seam_classes {

/// `seam`: the whole mesh of case `index`, in the window's drawing area.
IntSeam Seam(std::uint64_t seed, std::uint64_t index);
/// `seam-real`: the same shapes as doubles.
RealSeam SeamReal(std::uint64_t seed, std::uint64_t index);

/// The cases the other commands of study see: each mesh's first triangle and its points.
Case SeamCase(std::uint64_t seed, std::uint64_t index);
RealCase SeamRealCase(std::uint64_t seed, std::uint64_t index);

} // namespace analysis::seam_classes
