// Scenario lines that a manager out of service (its add-on missing, or no
// airlock record left for the ship) keeps as the block gave them, and writes
// back unchanged in their place: one save of such a ship loses no member and
// no cargo of its block.
//
// Filled while the scenario is read and written while it is saved, never in
// a frame; the block grows with new (std::nothrow), and a line that finds no
// memory is not kept.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "host/api.h"

class KeptLines {
public:
    // Keeps a copy of the line; false when the memory could not be had.
    bool Keep(const char* line) {
        const size_t n = std::strlen(line) + 1;
        if (n > capacity_ - used_) {
            size_t capacity = capacity_ > 0 ? capacity_ : kFirstBlock;
            while (capacity - used_ < n) capacity *= 2;
            std::unique_ptr<char[]> grown(new (std::nothrow) char[capacity]);
            if (!grown) return false;
            if (used_ > 0) std::memcpy(grown.get(), text_.get(), used_);
            text_ = std::move(grown);
            capacity_ = capacity;
        }
        std::memcpy(text_.get() + used_, line, n);
        used_ += n;
        return true;
    }

    // Writes each kept line as it came: its first word as the item, the rest
    // after the blanks as the value.
    void WriteAll(FILEHANDLE scn) const {
        for (size_t at = 0; at < used_; at += std::strlen(text_.get() + at) + 1) {
            const char* line = text_.get() + at;
            const size_t keyLength = std::strcspn(line, " \t");
            char key[kKeyMax + 1];
            const size_t kept = keyLength < kKeyMax ? keyLength : kKeyMax;
            std::memcpy(key, line, kept);
            key[kept] = '\0';
            const char* value = line + keyLength;
            while (*value == ' ' || *value == '\t') ++value;
            oapiWriteScenario_string(scn, key, value);
        }
    }

    bool Empty() const { return used_ == 0; }

private:
    static constexpr size_t kFirstBlock = 256;
    static constexpr size_t kKeyMax = 255;  // a longer first word than any key is cut

    std::unique_ptr<char[]> text_;  // the lines one after another, each ending in '\0'
    size_t used_ = 0;
    size_t capacity_ = 0;
};
