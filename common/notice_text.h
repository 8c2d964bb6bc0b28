// Pieces for the add-on notices the managers write into the host's debug line
// every frame. The line belongs to the host and every ship writes it, so each
// frame's text is written whole; what these spare is the number formatting,
// which is done again only when the shown number changes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>

// Appends texts into a buffer of size bytes, always terminated, cut where the
// buffer ends, as snprintf cuts.
class BoundedText {
public:
    BoundedText(char* buffer, size_t size) : buffer_(buffer), size_(size) {
        if (size_ > 0) buffer_[0] = '\0';
    }

    BoundedText& operator<<(const char* text) {
        if (size_ == 0) return *this;
        const size_t room = size_ - 1 - used_;
        const size_t n = std::min(std::strlen(text), room);
        std::memcpy(buffer_ + used_, text, n);
        used_ += n;
        buffer_[used_] = '\0';
        return *this;
    }

private:
    char* buffer_;
    size_t size_;
    size_t used_ = 0;
};

// The "%0.0f" text of a notice's seconds. That text depends only on the value
// rounded to a whole number (ties to even, as printf rounds) and its sign, so
// the last one is kept and formatted again only when either differs.
struct NoticeSeconds {
    double rounded = std::numeric_limits<double>::quiet_NaN();  // NaN: nothing formatted yet
    char text[48] = "";  // the longest float, "-340...440", is 40 characters

    const char* Text(double seconds) {
        const double r = std::nearbyint(seconds);
        if (!(r == rounded && std::signbit(r) == std::signbit(rounded))) {
            std::snprintf(text, sizeof text, "%0.0f", seconds);
            rounded = r;
        }
        return text;
    }
};
