// The vertices of a mesh file, for pictures of a vessel. A mesh file is
// "MSHX1", "GROUPS N", then any lines; those of the form "V GROUP X Y Z"
// (a group index below N and three finite numbers, metres in the vessel's
// frame) are the mesh's vertices. Every other line, and a vertex line that
// does not read whole, is left alone: vertices only draw the picture.
#pragma once

#include <string_view>
#include <vector>

#include "host/api.h"

namespace sim {

struct MeshVertex {
    int group = 0;
    VECTOR3 pos{0, 0, 0};
};

// At most kMaxMeshVertices are taken from one file.
constexpr size_t kMaxMeshVertices = 1u << 20;

std::vector<MeshVertex> parseMeshVertices(std::string_view text, int groups);

}  // namespace sim
