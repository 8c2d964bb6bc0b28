// The ship keeps the handles of its main, retro and hover groups; each must be
// the group that holds those thrusters, not just some other group.
#include <vector>

#include "core/world.h"
#include "support/vessel_views.h"

namespace {

using GroupHandleTest = testsupport::LoadedKarvexTest;

TEST_F(GroupHandleTest, KeptGroupHandlesNameTheirOwnGroups) {
    struct Case {
        const char* field;
        THGROUP_HANDLE handle;
        THGROUP_TYPE type;
        std::vector<int> thrusters;
    };
    const Case cases[] = {
        {"thg_main", k_->thg_main, THGROUP_MAIN, {3}},
        {"thg_retro", k_->thg_retro, THGROUP_RETRO, {4}},
        {"thg_hover", k_->thg_hover, THGROUP_HOVER, {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // The simulator numbers a vessel's groups in creation order and
        // carries the number in the handle.
        const sim::HandleParts h = sim::decodeHandle(c.handle);
        ASSERT_EQ(h.kind, sim::Kind::Group);
        ASSERT_LT(h.index, view_->groups.size());
        EXPECT_EQ(view_->groups[h.index].type, c.type);
        EXPECT_EQ(view_->groups[h.index].thrusters, c.thrusters);
    }
}

}  // namespace
