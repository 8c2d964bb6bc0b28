// A picture of one vessel as the host holds it: top, side and rear views of
// its meshes (the outline of each group's vertices, placed by the mesh
// offsets and moved by the animations' current states), its lights, its
// attachment points and docking ports, its thrusters and, where a point for
// children named "UMmu" carries one, its airlock box. Every mark has a
// <title> naming its kind, index or id and state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/mesh_geometry.h"
#include "core/simulator.h"

namespace sim {

// The vertices of the vessel's mesh of that index (its place in
// VesselView::meshes), or null when the mesh has none.
using MeshVerticesOf = std::function<const std::vector<MeshVertex>*(size_t meshIndex)>;

std::string shipSvg(const VesselView& vessel, const MeshVerticesOf& vertices, uint64_t frame);

// The picture when there is no vessel to show: a note that says so.
std::string noVesselSvg();

}  // namespace sim
