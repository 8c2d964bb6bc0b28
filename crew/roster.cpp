// The roster, its capacity and weight bookkeeping, and the airlock with its
// public marker.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/no_case.h"
#include "crew/crew.h"
#include "crew/module_state.h"
#include "host/outside_addons.h"

namespace crew {

namespace {

constexpr int kDefaultCapacity = 8;
constexpr int kEvaExtraValue = 100;
constexpr VECTOR3 kDefaultEvaOffset{0, 0, 3};
constexpr double kNoticeSeconds = 20.0;  // system time the outdated or missing add-on notice shows

// A text of exactly n characters still passes. The string must not be null, so callers test that
// first.
bool longerThan(const char* s, size_t n) { return std::strlen(s) > n; }

}  // namespace

void SanitizeCrewName(char* name) {
    for (char* p = name; *p; ++p) {
        const char c = *p;
        // Plain range tests do not depend on the locale. The length stays the same, byte for byte:
        // "Jean-Luc" becomes "Jean Luc", and a letter of two UTF-8 bytes becomes two blanks.
        const bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!keep) *p = ' ';
    }
}

// The airlock records are a fixed pool shared by all ships, so one that outlived its manager would
// be missing for a later ship.
CrewManager::~CrewManager() { ReleaseAirlockLink(link_); }

int CrewManager::InitCrew(OBJHANDLE vessel) {
    if (!vessel) return kInitNoVessel;
    if (link_ >= 0) ReleaseAirlockLink(link_);  // a second set-up starts from a fresh record
    link_ = -1;
    // Both ready bits go before anything can fail. DefineAirlock must therefore be called again
    // after every InitCrew, and a failed second set-up leaves the manager not ready.
    readyFlags_ = 0;

    int result = kInitDone;
    // The record is taken first and handed back below if a later check fails; link_ is set only
    // once all of them have passed.
    const int index = TakeAirlockLink(vessel);
    VESSEL* iface = nullptr;
    if (index < 0) {
        result = kInitNoVessel;
    } else if (CheckUmmuInstalled() != 1) {
        result = kInitNoAddon;
    } else if (!(iface = oapiGetVesselInterface(vessel)) || !MakeRoom(kDefaultCapacity)) {
        result = kInitNoVessel;
    }
    versionOutdated_ = false;
    if (result != kInitDone) {
        ReleaseAirlockLink(index);
        noticeDeadline_ = oapiGetSysTime() + kNoticeSeconds;
        return result;
    }
    link_ = index;
    Link(index).iface = iface;

    noticeDeadline_ = 0.0;
    // An outdated add-on does not stop the set-up; it only sets the flag and the notice's
    // deadline.
    if (ReadUmmuVersion() < addon::kUmmuCurrentVersion) {
        versionOutdated_ = true;
        noticeDeadline_ = oapiGetSysTime() + kNoticeSeconds;
    }
    BuildCrewFunctionTableOnce();

    // MakeRoom has succeeded by now, so the slots for the default capacity set next exist.
    ClearRoster();
    capacity_ = kDefaultCapacity;
    linesLoaded_ = -1;
    airlockDoor_ = 1;
    evaExtraValue_ = kEvaExtraValue;
    evaOffset_ = kDefaultEvaOffset;
    evaAngles_ = {0, 0, 0};
    lastEvaName_[0] = '\0';
    lastArrivalName_[0] = '\0';
    vessel_ = vessel;
    // This is only one of the two bits. IsReady stays false until DefineAirlock adds the other (1
    // | 2 = 3).
    readyFlags_ |= kReadyInit;
    return kInitDone;
}

int CrewManager::DefineAirlock(int door, float xMin, float xMax, float yMin, float yMax, float zMin, float zMax) {
    // The comparison is written as a negated "all in order" so that a NaN bound is refused too.
    // Equal bounds are accepted.
    if (!(xMax >= xMin && yMax >= yMin && zMax >= zMin)) return 0;
    if (door != 0 && door != 1) return 0;
    if (link_ < 0 || !Link(link_).iface) return 0;
    AirlockLink& l = Link(link_);
    l.door = door;
    l.xMin = xMin, l.xMax = xMax, l.yMin = yMin, l.yMax = yMax, l.zMin = zMin, l.zMax = zMax;
    l.airlockDefined = true;
    // The marker carries the box as six numbers in two vectors, and the transfer code in eva.cpp
    // unpacks them in this order. A box of x -1..1, y 0..2, z 3..5 becomes (-1, 1, 0) and (2, 3,
    // 5), from which a visitor's ship works out the centre (0, 1, 4).
    const VECTOR3 pos{xMin, xMax, yMin}, dir{yMax, zMin, zMax};
    const VECTOR3 rot{static_cast<double>(door), static_cast<double>(l.markerReserved),
                      static_cast<double>(l.freeSeats)};
    // A repeated call keeps the existing marker and only rewrites its vectors, so the ship does
    // not collect several airlock markers.
    if (!l.marker) {
        l.marker = l.iface->CreateAttachment(false, pos, dir, rot, addon::kAirlockMarkerId, false);
    }
    readyFlags_ |= kReadyAirlock;
    airlockDoor_ = door;
    // The seats are worked out after the marker was made, so WriteMarker has to follow to publish
    // the current number.
    l.freeSeats = capacity_ - crewCount_;
    WriteMarker(l);
    return 1;
}

int CrewManager::SetEvaPlacement(const VECTOR3& offset, const VECTOR3& angles) {
    if (!IsReady()) return 0;
    evaOffset_ = offset;
    evaAngles_ = angles;
    return 1;
}

int CrewManager::SetCapacity(int seats) {
    if (!IsReady() || capacity_ < crewCount_ || seats < 1 || seats > kMaxCrew) return 0;
    // Room comes before the new capacity, because AddCrewMember relies on every slot below
    // capacity_ being there.
    if (!MakeRoom(seats)) return 0;
    capacity_ = seats;
    PublishFreeSeats();
    return 1;
}

// The members aboard move over to the larger roster; a roster with room
// enough stays as it is.
bool CrewManager::MakeRoom(int seats) {
    if (seats <= room_) return true;
    // The new block is zeroed and the old one stays untouched until the allocation has succeeded,
    // so a failure loses no member.
    std::unique_ptr<CrewMember[]> larger(new (std::nothrow) CrewMember[seats]());
    if (!larger) return false;
    // On the first call slots_ is null and the count 0, so nothing is copied.
    std::copy(slots_.get(), slots_.get() + crewCount_, larger.get());
    slots_ = std::move(larger);
    room_ = seats;
    return true;
}

void CrewManager::ClearRoster() {
    std::fill(slots_.get(), slots_.get() + room_, CrewMember{});
    crewCount_ = 0;
    totalCrewWeight_ = 0.0;
}

// The host's empty mass holds the ship's own mass plus the crew aboard.
void CrewManager::ChangeEmptyMass(double delta) {
    // With a host mass of 10070 kg, 70 kg of it crew, a delta of 80 gives 10000 for the ship alone
    // and sets 10150. The callers update totalCrewWeight_ themselves afterwards.
    const double shipOnly = oapiGetEmptyMass(vessel_) - totalCrewWeight_;
    oapiSetEmptyMass(vessel_, shipOnly + (totalCrewWeight_ + delta));
}

// A docked ship reads the free seats from this marker before it sends anyone, and 0 makes it
// refuse as full. Every change of the crew count or the capacity must therefore end with this
// call.
void CrewManager::PublishFreeSeats() {
    AirlockLink& l = Link(link_);
    l.freeSeats = capacity_ - crewCount_;
    l.markerReserved = 0;
    WriteMarker(l);
}

int CrewManager::AddCrewMember(const char* name, int age, int pulse, int weight, const char* function) {
    // The capacity test also keeps the index crewCount_ inside the allocated slots.
    if (!IsReady() || crewCount_ >= capacity_ || !name || crewCount_ >= kMaxCrew) return 0;
    CrewMember& m = slots_[crewCount_];
    m = CrewMember{};
    std::snprintf(m.name, sizeof m.name, "%.*s", kNameMax, name);
    SanitizeCrewName(m.name);
    // A null function is stored as an empty one; "Captain" is cut to "Capt".
    std::snprintf(m.function, sizeof m.function, "%.*s", kFunctionMax, function ? function : "");
    SanitizeCrewName(m.function);
    m.age = std::clamp(age, kAgeMin, kAgeMax);
    m.pulse = std::clamp(pulse, kPulseMin, kPulseMax);
    m.weight = std::clamp(weight, kWeightMin, kWeightMax);
    ChangeEmptyMass(m.weight);
    ++crewCount_;
    totalCrewWeight_ += m.weight;
    PublishFreeSeats();
    return 1;
}

int CrewManager::FindMember(const char* name) const {
    // Names need not be unique, since AddCrewMember does not check. The lowest slot wins, so
    // by-name operations act on the first of two namesakes.
    for (int i = 0; i < crewCount_; ++i)
        if (EqualsNoCase(slots_[i].name, name)) return i;
    return -1;
}

int CrewManager::RemoveCrewMember(const char* name) {
    if (!name || !IsReady() || longerThan(name, kQueryNameMax) || crewCount_ == 0) return 0;
    const int i = FindMember(name);
    if (i < 0) return 0;
    const double weight = slots_[i].weight;
    ChangeEmptyMass(-weight);
    totalCrewWeight_ -= weight;
    const int last = crewCount_ - 1;
    // Members stay packed in slots 0..count-1, but their order may change. The name passed in may
    // itself point into a slot, so it is not read again once the lookup is done.
    if (i != last) slots_[i] = slots_[last];
    slots_[last] = CrewMember{};
    --crewCount_;
    PublishFreeSeats();
    return 1;
}

int CrewManager::SetAirlockDoor(int state) {
    if (!IsReady()) return -1;
    AirlockLink& l = Link(link_);
    if (state != l.door && (state == 0 || state == 1) && l.marker) {
        l.door = state;
        WriteMarker(l);
    }
    // The shared record is the authority on the door; airlockDoor_ is a copy that EvaCrewMember
    // tests, so it is refreshed here even when the state was ignored.
    airlockDoor_ = l.marker ? l.door : -1;
    return 1;
}

int CrewManager::GetAirlockDoor() {
    if (!IsReady()) return -1;
    const AirlockLink& l = Link(link_);
    airlockDoor_ = l.marker ? l.door : -1;
    return airlockDoor_;
}

int CrewManager::GetCrewCount() const { return IsReady() ? crewCount_ : 0; }

const char* CrewManager::GetCrewName(int slot) const {
    // The pointer leads into the roster itself: copy the text if it is needed after a member comes
    // or goes or the roster grows.
    return IsReady() && slot >= 0 && slot < crewCount_ ? slots_[slot].name : "";
}
int CrewManager::GetCrewAge(int slot) const {
    return IsReady() && slot >= 0 && slot < crewCount_ ? slots_[slot].age : -1;
}
const char* CrewManager::GetCrewFunction(int slot) const {
    return IsReady() && slot >= 0 && slot < crewCount_ ? slots_[slot].function : "";
}

int CrewManager::GetCrewAgeByName(const char* name) const {
    if (!IsReady() || !name || longerThan(name, kQueryNameMax) || crewCount_ == 0) return -1;
    const int i = FindMember(name);
    // No member can have the age -1, since ages are kept at 1 or above when added.
    return i < 0 ? -1 : slots_[i].age;
}

const char* CrewManager::GetCrewFunctionByName(const char* name) const {
    if (!IsReady() || !name || longerThan(name, kQueryNameMax) || crewCount_ == 0) return "";
    const int i = FindMember(name);
    // An empty text can also mean a member who was added without a function.
    return i < 0 ? "" : slots_[i].function;
}

}  // namespace crew
