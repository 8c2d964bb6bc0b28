// Listing the cargo folder. A set-up of a hold lists the folder only when it
// changed since the last listing, so that setting up a fleet over a folder of
// many cargo files reads the folder once, and every hold shares that one
// listing instead of a copy of its own.
#include "cargo/config_list.h"

#include <cstring>
#include <utility>
#include <new>

#include "cargo/config_files.h"
#include "host/files.h"
#include "host/outside_addons.h"

namespace cargo {
namespace {

// The module's last listing and the folder stamp it was made under.
struct Cache {
    uint64_t stamp = 0;
    ConfigListRef list;
};
Cache& TheCache() {
    static Cache cache;
    return cache;
}

ConfigListRef ReadFolder() {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(addon::kUcgoCargoPattern, &data);
    if (h == INVALID_HANDLE_VALUE) return {};
    ConfigList* list = new (std::nothrow) ConfigList;
    if (list == nullptr) {
        FindClose(h);
        return {};
    }
    ConfigListRef ref(list);
    do {
        // A longer name cut to fit would name another file.
        const size_t n = strnlen(data.cFileName, sizeof data.cFileName);
        if (n > kFileNameMax || CheckCargoName(data.cFileName) != kDone) continue;
        std::memcpy(list->files[list->count], data.cFileName, n);
        list->files[list->count][n] = '\0';
        ++list->count;
    } while (list->count < kConfigListMax && FindNextFileA(h, &data));
    FindClose(h);
    if (list->count == 0) return {};
    return ref;
}

}  // namespace

ConfigListRef::ConfigListRef(ConfigList* list) : list_(list) {
    if (list_ != nullptr) ++list_->refs;
}

ConfigListRef::ConfigListRef(const ConfigListRef& other) : ConfigListRef(other.list_) {}

ConfigListRef& ConfigListRef::operator=(const ConfigListRef& other) {
    // Taken before the old one is let go, so that assigning a reference to
    // itself keeps its listing.
    ConfigListRef taken(other);
    std::swap(list_, taken.list_);
    return *this;
}

ConfigListRef::~ConfigListRef() {
    if (list_ != nullptr && --list_->refs == 0) delete list_;
    list_ = nullptr;
}

int ConfigListRef::Count() const { return list_ != nullptr ? list_->count : 0; }

const char* ConfigListRef::File(int i) const { return list_->files[i]; }

ConfigListRef ListCargoFolder() {
    Cache& cache = TheCache();
    const uint64_t stamp = hostFolderStamp(addon::kUcgoCargoDir);
    if (stamp != 0 && stamp == cache.stamp) return cache.list;
    ConfigListRef list = ReadFolder();
    cache.stamp = stamp;
    cache.list = stamp != 0 ? list : ConfigListRef{};
    return list;
}

}  // namespace cargo
