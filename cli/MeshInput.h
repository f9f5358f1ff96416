#pragma once

// A mesh named on the command line, read and checked as seams and map read it.

#include "analysis/Mesh.h"

#include <optional>
#include <string>
#include <string_view>

namespace cli {

/// The format `formatName` gives (obj, off, wkt), else the one the path's name says; a usage
/// error of `command` where neither does.
analysis::MeshFormat MeshFormatOf(const std::string& path, const std::string& formatName,
                                  std::string_view command);

/// The mesh in the file, checked: a usage error of `command` where the file cannot be read, and
/// the reader's or the checks' own "file:line:column: ..." where it is not a mesh.
analysis::Mesh ReadMesh(const std::string& path, analysis::MeshFormat format, std::string_view command);

} // namespace cli
