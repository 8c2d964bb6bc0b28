// HUD drawing calls on the device context that the simulator hands to
// VESSEL2::clbkDrawHUD. The context is valid only for the duration of that
// callback; drawing on it at any other time is a contract violation that the
// simulator reports.
#pragma once

#include "host/types.h"

typedef struct HostDC_* HDC;
typedef DWORD COLORREF;

constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
    return (COLORREF)((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr unsigned GetRValue(COLORREF c) { return c & 0xFF; }
constexpr unsigned GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr unsigned GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

// Metrics of the context's current font, in pixels.
struct TEXTMETRICA {
    int32_t tmHeight;
    int32_t tmAscent;
    int32_t tmDescent;
    int32_t tmInternalLeading;
    int32_t tmExternalLeading;
    int32_t tmAveCharWidth;
    int32_t tmMaxCharWidth;
};

// Fills *tm; returns 0 for an invalid context or a null tm.
BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm);
// Draws len characters of text with the context's current colour, top left
// corner at (x, y). The text need not be zero-terminated.
BOOL TextOutA(HDC hdc, int x, int y, const char* text, int len);
// Sets the colour of later text; returns the previous colour.
COLORREF SetTextColor(HDC hdc, COLORREF colour);
// Sets one pixel; returns the colour set.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour);
