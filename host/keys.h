// Keyboard scan codes and keyboard-state helpers. A keyboard state is an
// array of 256 chars indexed by scan code; bit 0x80 of an entry means held.
#pragma once

#include "host/types.h"

// Gives names to scan codes and tests or clears the matching entries of a keyboard state. A code
// serves directly as the array index, so KEYDOWN and RESETKEY are plain lookups without a bounds
// check, and the two modifier tests are built on KEYDOWN. The caller owns the array and must pass
// a non-null pointer.
constexpr DWORD OAPI_KEY_ESCAPE = 0x01;
constexpr DWORD OAPI_KEY_1 = 0x02;
constexpr DWORD OAPI_KEY_2 = 0x03;
constexpr DWORD OAPI_KEY_3 = 0x04;
constexpr DWORD OAPI_KEY_4 = 0x05;
constexpr DWORD OAPI_KEY_5 = 0x06;
constexpr DWORD OAPI_KEY_6 = 0x07;
constexpr DWORD OAPI_KEY_7 = 0x08;
constexpr DWORD OAPI_KEY_8 = 0x09;
constexpr DWORD OAPI_KEY_9 = 0x0A;
// Zero comes after 9: a digit d from 1 to 9 has code d + 1, but 0 has 0x0B.
constexpr DWORD OAPI_KEY_0 = 0x0B;
constexpr DWORD OAPI_KEY_Q = 0x10;
constexpr DWORD OAPI_KEY_W = 0x11;
constexpr DWORD OAPI_KEY_E = 0x12;
constexpr DWORD OAPI_KEY_R = 0x13;
constexpr DWORD OAPI_KEY_T = 0x14;
constexpr DWORD OAPI_KEY_Y = 0x15;
constexpr DWORD OAPI_KEY_U = 0x16;
constexpr DWORD OAPI_KEY_I = 0x17;
constexpr DWORD OAPI_KEY_O = 0x18;
constexpr DWORD OAPI_KEY_P = 0x19;
constexpr DWORD OAPI_KEY_LCONTROL = 0x1D;
constexpr DWORD OAPI_KEY_A = 0x1E;
constexpr DWORD OAPI_KEY_S = 0x1F;
constexpr DWORD OAPI_KEY_D = 0x20;
constexpr DWORD OAPI_KEY_F = 0x21;
constexpr DWORD OAPI_KEY_G = 0x22;
constexpr DWORD OAPI_KEY_H = 0x23;
constexpr DWORD OAPI_KEY_J = 0x24;
constexpr DWORD OAPI_KEY_K = 0x25;
constexpr DWORD OAPI_KEY_L = 0x26;
constexpr DWORD OAPI_KEY_LSHIFT = 0x2A;
constexpr DWORD OAPI_KEY_Z = 0x2C;
constexpr DWORD OAPI_KEY_X = 0x2D;
constexpr DWORD OAPI_KEY_C = 0x2E;
constexpr DWORD OAPI_KEY_V = 0x2F;
constexpr DWORD OAPI_KEY_B = 0x30;
constexpr DWORD OAPI_KEY_N = 0x31;
constexpr DWORD OAPI_KEY_M = 0x32;
constexpr DWORD OAPI_KEY_RSHIFT = 0x36;
constexpr DWORD OAPI_KEY_F1 = 0x3B;
constexpr DWORD OAPI_KEY_F2 = 0x3C;
constexpr DWORD OAPI_KEY_F3 = 0x3D;
constexpr DWORD OAPI_KEY_F4 = 0x3E;
constexpr DWORD OAPI_KEY_F5 = 0x3F;
constexpr DWORD OAPI_KEY_F6 = 0x40;
constexpr DWORD OAPI_KEY_F7 = 0x41;
constexpr DWORD OAPI_KEY_F8 = 0x42;
constexpr DWORD OAPI_KEY_F9 = 0x43;
constexpr DWORD OAPI_KEY_F10 = 0x44;
// F11 does not follow F10 (0x44), so counting up from F1 works only as far as F10.
constexpr DWORD OAPI_KEY_F11 = 0x57;
constexpr DWORD OAPI_KEY_F12 = 0x58;
constexpr DWORD OAPI_KEY_RCONTROL = 0x9D;

constexpr int OAPI_KEYSTATE_SIZE = 256;

// Works whether char is signed or not: a stored 0x80 read as -128 still has bit 0x80 set after
// promotion to int.
inline bool KEYDOWN(const char* kstate, DWORD key) { return (kstate[key] & 0x80) != 0; }
// Clears the whole entry, not just bit 0x80, so later KEYDOWN calls on this array see the key as
// up.
inline void RESETKEY(char* kstate, DWORD key) { kstate[key] = 0; }
inline bool KEYMOD_SHIFT(const char* kstate) {
    return KEYDOWN(kstate, OAPI_KEY_LSHIFT) || KEYDOWN(kstate, OAPI_KEY_RSHIFT);
}
inline bool KEYMOD_CONTROL(const char* kstate) {
    return KEYDOWN(kstate, OAPI_KEY_LCONTROL) || KEYDOWN(kstate, OAPI_KEY_RCONTROL);
}
