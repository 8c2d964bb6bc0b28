// What the crew code reads of the add-on's installation: the presence of its
// module file, its version, and its function folder, which maps function
// codes to crew vessel meshes; and the notices about it on the debug line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "common/no_case.h"
#include "crew/crew.h"
#include "crew/module_state.h"
#include "host/outside_addons.h"

namespace crew {
namespace {

constexpr int kFunctionTableMax = 253;
constexpr int kFewFolderEntries = 14;  // entry 0 and up to 13 from the folder: the built-in list follows
// With the five characters of "ummu/" in front and the terminator behind, a stem of 18 takes 24 of
// the 25 bytes of FunctionEntry::mesh, so no mesh name from the folder is cut.
constexpr size_t kMeshStemMax = 18;    // characters before the first '-' of a function file name
constexpr double kBlinkSeconds = 5.0;  // the last seconds of the notice blink
constexpr char kDefaultMesh[] = "ummu/ummu";
constexpr char kDownloadAddress[] = "your simulator's add-on repository";

struct FunctionEntry {
    char code[5];
    char mesh[25];
};

struct BuiltInFunction {
    const char* code;
    const char* mesh;
};
constexpr BuiltInFunction kBuiltInFunctions[] = {
    {"Capt", "ummu/ummup"},    {"Ast", "ummu/ummu"},     {"Sec", "ummu/ummuSEC"},  {"Vip", "ummu/ummuVIP"},
    {"Sci", "ummu/ummuSCI"},   {"Bio", "ummu/ummuSCI"},  {"Doc", "ummu/ummuMED"},  {"Geo", "ummu/ummuSCI"},
    {"Exo", "ummu/ummuSCI"},   {"Clim", "ummu/ummuSCI"}, {"APhy", "ummu/ummuSCI"}, {"Chem", "ummu/ummuSCI"},
    {"Eng", "ummu/ummuTECH"},  {"Min", "ummu/ummuTECH"}, {"Tech", "ummu/ummuTECH"}, {"Spe", "ummu/ummuTECH"},
};
static_assert(std::size(kBuiltInFunctions) == 16);
static_assert(kFewFolderEntries + std::size(kBuiltInFunctions) <= kFunctionTableMax);

struct FunctionTable {
    FunctionEntry entries[kFunctionTableMax];
    int count;
    bool built;
};
FunctionTable g_functions{};
double g_version = 0.0;  // 0 until read

// The caller must make sure count is below kFunctionTableMax. codeLen bounds the copy because a
// code taken from a file name is followed by its extension, not by a terminator.
void addEntry(const char* code, size_t codeLen, const char* mesh) {
    FunctionEntry& e = g_functions.entries[g_functions.count++];
    std::snprintf(e.code, sizeof e.code, "%.*s", static_cast<int>(codeLen), code);
    std::snprintf(e.mesh, sizeof e.mesh, "%.24s", mesh);
}

// "<mesh stem>-<words>-<code>.cfg": stem of at most 18 characters, code of 2
// to 4. False for a name that does not fit.
bool addFolderEntry(const char* fileName) {
    // For example, "abc-two words-Pil.cfg" has a stem of 3 and the code "Pil", and gives the mesh
    // "ummu/abc". The code runs from the second dash to the first dot after it, so a dash among
    // the words would shift it.
    const char* dash1 = std::strchr(fileName, '-');
    if (!dash1) return false;
    const size_t stem = static_cast<size_t>(dash1 - fileName);
    if (stem > kMeshStemMax) return false;
    const char* dash2 = std::strchr(dash1 + 1, '-');
    if (!dash2) return false;
    const char* code = dash2 + 1;
    const char* dot = std::strchr(code, '.');
    const size_t codeLen = dot ? static_cast<size_t>(dot - code) : std::strlen(code);
    if (codeLen < 2 || codeLen > kFunctionMax) return false;
    char mesh[sizeof(FunctionEntry::mesh)];
    std::snprintf(mesh, sizeof mesh, "ummu/%.*s", static_cast<int>(stem), fileName);
    addEntry(code, codeLen, mesh);
    return true;
}

void buildFunctionTable() {
    g_functions.count = 0;
    addEntry("", 0, kDefaultMesh);
    WIN32_FIND_DATAA data{};
    HANDLE h = FindFirstFileA(addon::kUmmuFunctionPattern, &data);
    if (h != INVALID_HANDLE_VALUE) {
        // Entry 0 leaves room for the first file, and the count is tested before each further one
        // is fetched, so a full table ends the search.
        do {
            data.cFileName[MAX_PATH - 1] = '\0';
            addFolderEntry(data.cFileName);
        } while (g_functions.count < kFunctionTableMax && FindNextFileA(h, &data));
        FindClose(h);
    }
    // 13 files that fit make a count of 14 and bring in the built-in list; 14 files make 15 and do
    // not. The built-in codes come after the folder's, so for a code in both the folder's mesh is
    // found first.
    if (g_functions.count <= kFewFolderEntries)
        for (const BuiltInFunction& f : kBuiltInFunctions) addEntry(f.code, std::strlen(f.code), f.mesh);
    g_functions.built = true;
}

}  // namespace

int CheckUmmuInstalled() {
    std::FILE* f = hostOpenFile(addon::kUmmuModuleFile, "rb");
    if (!f) return kInitNoAddon;
    std::fclose(f);
    return 1;
}

// Returns -1 when the file cannot be opened and 0 when its first line does not begin with a finite
// number. Neither is stored, so the next call reads the file again; a nonzero version is kept
// until ResetAddonFileState.
double ReadUmmuVersion() {
    if (g_version != 0.0) return g_version;
    std::FILE* f = hostOpenFile(addon::kUmmuVersionFile, "rt");
    if (!f) return -1.0;
    char line[14] = {};
    const bool got = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!got) return 0.0;
    char* end = nullptr;
    const double v = std::strtod(line, &end);
    if (end == line || !std::isfinite(v)) return 0.0;
    g_version = v;
    return v;
}

void BuildCrewFunctionTableOnce() {
    if (!g_functions.built) buildFunctionTable();
}

void ResetAddonFileState() {
    g_functions = {};
    g_version = 0.0;
}

// Before the table is built count is 0 and every function gets the default mesh. A match points
// into g_functions, so its text does not survive ResetAddonFileState.
const char* FindCrewMesh(const char* function) {
    if (!function || !*function) return kDefaultMesh;
    for (int i = 0; i < g_functions.count; ++i)
        if (EqualsNoCase(g_functions.entries[i].code, function)) return g_functions.entries[i].mesh;
    return kDefaultMesh;
}

void CrewManager::UpdateCrewNotices(const char* displayName) {
    char* const out = oapiDebugString();
    const char* name = displayName ? displayName : "";
    if (!IsReady()) {
        BoundedText(out, OAPI_DEBUGSTRING_SIZE) << name << " ERROR UMMU 2.0 not properly initialised in your code.";
        return;
    }
    if (!(noticeDeadline_ > 0.0)) return;
    const double now = oapiGetSysTime();
    const double remaining = static_cast<float>(noticeDeadline_ - now);
    BoundedText line(out, OAPI_DEBUGSTRING_SIZE);  // from here on the line is written or emptied
    // The frame that finds the deadline passed leaves the line empty and stores -1, so the next
    // calls stop at the check above and leave the host's line alone.
    if (noticeDeadline_ < now) {
        noticeDeadline_ = -1.0;
    } else if (remaining > kBlinkSeconds) {
        // The two texts alternate in a 15 second cycle of system time: at now = 32 the remainder 2
        // shows the requirement, at now = 42 the remainder 12 shows the outdated text.
        if (std::fmod(now, 15.0) < 10.0) {
            line << name << " require \"Universal MMU\" ver 2.0 or higher. Download at " << kDownloadAddress << " ("
                 << noticeSeconds_.Text(remaining) << ")";
        } else {
            line << "Your version of UMMU is outdated (" << noticeSeconds_.Text(remaining) << ")";
        }
    } else if (std::fmod(now, 1.0) < 0.75) {
        line << "Your version of UMMU is outdated (" << noticeSeconds_.Text(remaining) << ")";
    }
}

}  // namespace crew
