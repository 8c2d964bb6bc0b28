// The crew: a roster of up to 100 members that works with the outside crew
// add-on. Members step out as crew vessels (EVA), go over to a docked ship
// (transfer) and come aboard through the airlock; the roster is saved as
// scenario lines; the add-crew dialog adds a member by hand.
//
// The ship owns one CrewManager by value and reaches it through this header
// and crew/ship_crew.h (its keys and frame steps). Every operation runs on the
// simulator's thread inside one of the ship's callbacks. Results are small
// integers that the key rows turn into crew-line texts; a refused operation
// leaves the roster, the ship's empty mass and the airlock marker as they were.
#pragma once

#include <cstddef>
#include <memory>

#include "common/kept_lines.h"
#include "common/notice_text.h"
#include "host/api.h"

namespace crew {

constexpr int kMaxCrew = 100;
constexpr int kNameMax = 25;       // characters of a stored name
constexpr int kFunctionMax = 4;    // characters of a function code
constexpr int kQueryNameMax = 39;  // longest name a by-name operation accepts

// Limits of a member's numbers when added; a value outside is replaced by the
// nearer bound. They are the ranges a crew line reads back, so that every
// member the roster holds survives a save and a load.
constexpr int kAgeMin = 1, kAgeMax = 140;         // years
constexpr int kPulseMin = 1, kPulseMax = 180;
constexpr int kWeightMin = 5, kWeightMax = 300;   // kg

// EvaCrewMember results.
constexpr int kEvaTransferred = 2;
constexpr int kEvaDone = 1;
constexpr int kEvaNobodyAboard = 0;
constexpr int kEvaAirlockClosed = -1;
constexpr int kEvaDockedAirlockClosed = -2;
constexpr int kEvaDockedFull = -3;
constexpr int kEvaNoSuchMember = -4;
constexpr int kEvaDockedNoMarker = -5;
constexpr int kEvaMiscError = -6;

// ProcessArrivals results.
constexpr int kArrivalNotReady = -1;
constexpr int kArrivalNone = 0;
constexpr int kArrivalAirlock = 1;
constexpr int kArrivalTransfer = 2;

// InitCrew results.
constexpr int kInitDone = 1;
constexpr int kInitNoVessel = -1;  // no handle, no interface, or no free airlock record
constexpr int kInitNoAddon = -999;

struct CrewMember {
    char name[40];     // at most kNameMax characters, letters, digits and blanks only
    int age;
    int pulse;
    double weight;     // kg, counted into the ship's empty mass while aboard
    char function[8];  // at most kFunctionMax characters; may be empty
};

class CrewManager {
public:
    CrewManager() = default;
    ~CrewManager();  // gives the airlock record back
    CrewManager(const CrewManager&) = delete;
    CrewManager& operator=(const CrewManager&) = delete;

    // Set-up, in this order. InitCrew: 1 done; -1 no handle, no interface,
    // all airlock records in use or no memory for the default seats; -999
    // the add-on is not installed. The
    // manager is ready once InitCrew and DefineAirlock (1 done, 0 refused:
    // a bound below its minimum, a door not 0 or 1, no InitCrew) succeeded.
    int InitCrew(OBJHANDLE vessel);
    int DefineAirlock(int door, float xMin, float xMax, float yMin, float yMax, float zMin, float zMax);
    // Where an EVA crew vessel is put (ship frame, metres) and turned (radians).
    // 1 stored, 0 not ready.
    int SetEvaPlacement(const VECTOR3& offset, const VECTOR3& angles);
    // 1 set; 0 not ready, n outside 1..100, the current capacity below the
    // crew count, or no memory for the seats. A capacity below the crew count
    // puts nobody off the ship.
    int SetCapacity(int seats);
    // Room in the roster for that many members, kept from then on: false when
    // the memory could not be had. InitCrew and SetCapacity take the room
    // they need (and fail without it); a ship class that knows its seats makes
    // the room when the ship is made, so that set-up finds it. The roster
    // never grows while a member comes or goes.
    bool MakeRoom(int seats);

    // 1 added, 0 refused (not ready, no name, no free seat). The name is cut
    // to 25 characters, the function to 4, and both are cleaned
    // (SanitizeCrewName): the crew lines and the crew vessels' names use '-'
    // and '_' as separators.
    int AddCrewMember(const char* name, int age, int pulse, int weight, const char* function = nullptr);
    // 1 removed; 0 refused or nobody of that name (letter case ignored). The
    // last member moves into the freed slot.
    int RemoveCrewMember(const char* name);

    // 1, or -1 when not ready. A state other than 0 or 1 is ignored.
    int SetAirlockDoor(int state);
    // 1 open, 0 closed; -1 not ready.
    int GetAirlockDoor();

    // Queries. Outside 0..count-1 or not ready: "" and -1.
    int GetCrewCount() const;
    const char* GetCrewName(int slot) const;
    int GetCrewAge(int slot) const;
    const char* GetCrewFunction(int slot) const;
    int GetCrewAgeByName(const char* name) const;
    const char* GetCrewFunctionByName(const char* name) const;
    const char* GetLastEvaName() const { return lastEvaName_; }
    const char* GetLastArrivalName() const { return lastArrivalName_; }
    int GetCapacity() const { return capacity_; }
    double GetTotalCrewWeight() const { return totalCrewWeight_; }
    bool IsReady() const { return readyFlags_ == kReadyAll; }

    // The named member leaves the ship: over to the ship docked at port 0, or
    // out as a crew vessel. Results kEva* above.
    int EvaCrewMember(const char* name);
    // Once every frame, first: takes a crew vessel standing in the open
    // airlock or a transfer addressed to this ship. Results kArrival* above.
    int ProcessArrivals();

    // Scenario lines "UMMUCREW": SaveCrewState 1 written, 0 nothing written;
    // LoadCrewLine 1 the line was an accepted crew line, 0 otherwise. The first
    // line offered after InitCrew replaces the default crew, whatever it holds.
    // A manager that is not ready keeps every crew line offered (1) and
    // writes them back unchanged.
    int SaveCrewState(FILEHANDLE scn) const;
    int LoadCrewLine(const char* line);

    // Once every frame, last: the add-on notices on the debug line.
    void UpdateCrewNotices(const char* displayName);

private:
    static constexpr unsigned kReadyInit = 1, kReadyAirlock = 2, kReadyAll = 3;

    void ClearRoster();
    void ChangeEmptyMass(double delta);
    void PublishFreeSeats();
    int FindMember(const char* name) const;
    int SpawnCrewVessel(const char* crewText, const CrewMember& m, const char* mesh);

    std::unique_ptr<CrewMember[]> slots_;  // room for room_ members: at least the capacity and the crew count
    int room_ = 0;
    unsigned readyFlags_ = 0;
    int crewCount_ = 0;
    int capacity_ = 0;
    double totalCrewWeight_ = 0.0;
    int linesLoaded_ = -1;
    int airlockDoor_ = 0;
    int evaExtraValue_ = 0;
    VECTOR3 evaOffset_{0, 0, 0};
    VECTOR3 evaAngles_{0, 0, 0};
    char lastEvaName_[kNameMax + 1]{};
    char lastArrivalName_[kNameMax + 1]{};
    OBJHANDLE vessel_ = nullptr;
    int link_ = -1;  // index of this ship's airlock record, -1 when it holds none
    double noticeDeadline_ = 0.0;  // system time, seconds
    bool versionOutdated_ = false;
    NoticeSeconds noticeSeconds_;  // the notice's last shown seconds
    KeptLines keptLines_;  // the block's crew lines while out of service
};

// Every character other than 0-9, A-Z and a-z becomes a blank, in place.
void SanitizeCrewName(char* name);

// The crew vessel mesh of a function code ("ummu/ummu" when none matches).
const char* FindCrewMesh(const char* function);

// State of the add-crew dialog: stage 0 idle, 1 start requested, 2 name
// prompt open, 3 name entered, 4 age prompt open, 5 age entered, 6 function
// prompt open, 7 function entered.
struct CrewAddDialog {
    unsigned char stage;
    char name[40];
    char age[40];
    char function[40];
};

// argument 1 starts the dialog; 0 is its per-frame turn, which opens the next
// prompt or, after the third answer, adds the member. True when it wrote the
// outcome into line (at most size bytes, terminated) for the crew line.
bool AddCrewDialogStep(CrewAddDialog& dialog, CrewManager& crew, int argument, char* line, size_t size);
// The input box callback; usrdata is the CrewAddDialog. True accepts the text.
bool OnCrewInputEntered(void* id, char* text, void* usrdata);

// What loading the module anew gives the module-wide crew data (airlock
// records, function table, cached add-on version) and the table of vessels
// taken in the current frame. For programs that run
// several simulators in one process; no ship may be alive.
void ResetCrewModuleState();

}  // namespace crew
