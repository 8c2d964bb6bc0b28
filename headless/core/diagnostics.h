// What the simulator tells a user about their input: warnings with file and
// line for what a scenario got wrong, "did you mean" for names that nearly
// match, and the byte-order mark an editor may put before a text.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The text after a UTF-8 byte-order mark, or the text itself when it has none.
std::string_view skipByteOrderMark(std::string_view text);

// The edits (a letter put in, left out, changed, or two neighbours swapped)
// that turn a into b, letter case folded (ASCII).
size_t editDistance(std::string_view a, std::string_view b);

// The known name nearest to word when it is close enough to be a slip (at
// most a third of its letters wrong, and at least one right), else empty. A
// name that equals word in another letter case is nearest of all.
std::string nearestName(std::string_view word, std::span<const std::string_view> known);
std::string nearestName(std::string_view word, const std::vector<std::string>& known);

// " (did you mean 'NAME'?)" for the nearest name, or nothing.
std::string didYouMean(std::string_view word, std::span<const std::string_view> known);
std::string didYouMean(std::string_view word, const std::vector<std::string>& known);

// One warning: where (file and 1-based line, 0 for the file as a whole),
// which vessel it concerns (may be empty) and why.
struct Warning {
    size_t line = 0;
    std::string vessel;
    std::string why;
};

// The warnings of one input file, in the order found.
class WarningList {
public:
    // How many a report prints before it only counts the rest.
    static constexpr size_t kShown = 20;

    void add(size_t line, std::string vessel, std::string why);
    const std::vector<Warning>& all() const { return warnings_; }
    size_t size() const { return warnings_.size(); }
    bool empty() const { return warnings_.empty(); }
    void clear() { warnings_.clear(); }
    // In the order of their lines, those of one line as they came.
    void sortByLine();

    // "FILE:LINE: warning: vessel "NAME": WHY", one a line with its newline,
    // at most kShown, then "FILE: N more warnings". Control bytes of the
    // file's text show as '?'.
    std::string report(std::string_view file) const;

private:
    std::vector<Warning> warnings_;
};

}  // namespace sim
