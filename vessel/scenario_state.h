// The vessel block's scenario lines, one row for each party that writes and
// reads some of them. The same rows are the lines' reference in the README.
#pragma once

#include <span>

#include "host/api.h"

class Karvex;

// A keyed row is one line: its writer writes it under the key, its reader gets
// the text after the key's characters and always takes the line. A row without
// a key (a manager's) writes all its lines and is offered every line whole,
// answering whether it took it.
struct ScenarioRow {
    const char* key;
    const char* form;  // the line as written, its values named in capitals
    const char* what;
    void (*write)(Karvex&, FILEHANDLE scn, const char* key);
    bool (*read)(Karvex&, const char* text);
};

// Written in this order, after the simulator's default lines; lines are
// offered to the rows in the same order.
std::span<const ScenarioRow> ScenarioRows();
