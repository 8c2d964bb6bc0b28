// A notification line of the HUD: a fixed text buffer and the seconds it still
// shows. The ship has two, the cargo line and the crew line; every message to
// the user goes through one of them.
#pragma once

#include <cstdarg>
#include <cstdio>

// How long a posted line stays on the HUD, seconds of simulation time of drawn
// frames (the HUD counts the timer down).
constexpr double kNotificationSeconds = 15.0;

template <int Size>
struct NotificationLine {
    static constexpr int kSize = Size;

    char text[Size];
    double timer;  // s left to show; 0 or less hides the line

    // Arms the timer and returns the buffer, to be filled by the caller within
    // kSize bytes.
    char* Post() {
        timer = kNotificationSeconds;
        return text;
    }

    // Posts a formatted text, cut to the buffer. Outside text goes in as an
    // argument, never as the format.
    [[gnu::format(printf, 2, 3)]] void Printf(const char* format, ...) {
        std::va_list args;
        va_start(args, format);
        std::vsnprintf(Post(), kSize, format, args);
        va_end(args);
    }
};
