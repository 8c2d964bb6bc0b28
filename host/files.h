// File access below the simulator's root directory, and the directory listing.
//
// Paths are relative to the root and written with backslashes, e.g.
// "config\\vessels\\UCGO\\Cargos\\Crate.cfg"; forward slashes are accepted too.
// Every component is matched without regard to letter case. A path that is
// absolute (leading separator or a drive letter) or has a ".." component is
// refused.
#pragma once

#include <cstdio>

#include "host/types.h"

// Opens a file below the root with a C mode ("r", "rt", "rb", "w", "wb", ...).
// Returns null when the path is refused, the file cannot be opened in that
// mode, or the simulator has been told to fail it. The caller closes the
// stream with fclose. Creating a file needs its folder to exist.
FILE* hostOpenFile(const char* path, const char* mode);

// Deletes a file below the root. Returns 1 when a file was removed, 0 when the
// path is refused or no such file exists.
int hostRemoveFile(const char* path);

// A stamp of a folder below the root that changes whenever an entry is added
// to, removed from or renamed in it. 0 when the path is refused, names no
// folder, or the folder changed so lately that another change within the
// same tick of the file clock could keep its stamp: whoever keeps what it
// read from a folder keeps nothing under stamp 0.
uint64_t hostFolderStamp(const char* path);

// Directory listing: the pattern is a root-relative path whose last component
// may hold the wildcards '*' and '?' (matched without regard to letter case).
// Names come in ascending byte order of the name. Only plain files are listed.
typedef void* HANDLE;
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

constexpr int MAX_PATH = 260;

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    char cFileName[MAX_PATH];  // name only, zero-terminated
};

// Returns a listing handle positioned on the first match, filling *data, or
// INVALID_HANDLE_VALUE when nothing matches or the pattern is refused.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
// Moves to the next match; returns 0 at the end.
BOOL FindNextFileA(HANDLE h, WIN32_FIND_DATAA* data);
// Releases the listing handle.
BOOL FindClose(HANDLE h);
