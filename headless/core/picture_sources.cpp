// What the pictures of a run read of the world: every vessel's place after a
// frame, and the vertices of a mesh file.
#include <cstdio>

#include "core/current_world.h"
#include "core/mesh_geometry.h"
#include "core/track.h"
#include "core/world.h"

namespace sim {

void Simulator::sampleVessels(std::vector<VesselSample>& out) const {
    const World& w = *impl_;
    const std::vector<VesselRec*>& list = w.vessels.list;
    out.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const VesselRec& v = *list[i];
        VesselSample& s = out[i];
        s.handle = v.handle;
        s.name = v.name;
        s.gpos = w.globalPos(v);
        s.gvel = w.globalVel(v);
    }
}

std::vector<MeshVertex> Simulator::meshVertices(const std::string& meshName, int groups) const {
    std::FILE* f = impl_->openFile("Meshes\\" + meshName + ".msh", "rb");
    if (f == nullptr) return {};
    std::string text;
    char buf[8192];
    size_t n;
    // A mesh file of any size is read only this far for its picture.
    constexpr size_t kMaxMeshBytes = size_t{64} << 20;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < kMaxMeshBytes) text.append(buf, n);
    std::fclose(f);
    return parseMeshVertices(text, groups);
}

}  // namespace sim
