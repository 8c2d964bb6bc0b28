// Warnings, near names and the byte-order mark.
#include "core/diagnostics.h"

#include <algorithm>

#include "core/text.h"

namespace sim {

std::string_view skipByteOrderMark(std::string_view text) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    // substr stops at the end of the text, so one shorter than the mark is compared without
    // reading past it.
    if (text.substr(0, kMark.size()) == kMark) text.remove_prefix(kMark.size());
    return text;
}

size_t editDistance(std::string_view a, std::string_view b) {
    // Three rows of the table: two letters swapped count as one edit, the
    // commonest slip of a typist.
    std::vector<size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
    // The row for an empty a: reaching the first j letters of b takes j insertions.
    for (size_t j = 0; j <= b.size(); ++j) last[j] = j;
    auto same = [](char x, char y) { return lowerAscii(x) == lowerAscii(y); };
    for (size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The cheapest of dropping a letter of a, putting in a letter of b, or pairing the
            // two, which is free when they match.
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
            // Two crossed letters are paired off together, starting from the row two back. "ab"
            // against "ba" thus costs before[0] + 1 = 1, where plain changes would cost 2.
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // After both swaps, before holds row i-1, last holds row i, and row is the oldest one,
        // free to be overwritten.
        std::swap(before, last);
        std::swap(last, row);
    }
    // The finished row was swapped into last; for an empty a this is still the first row, giving
    // b.size().
    return last[b.size()];
}

std::string nearestName(std::string_view word, std::span<const std::string_view> known) {
    if (word.empty()) return {};
    // Eight letters allow 2 edits and two letters allow 1, since the quotient 0 is raised to 1.
    const size_t allowed = std::max<size_t>(1, word.size() / 3);
    std::string_view best;
    // One more than allowed, so the strict comparison below accepts exactly the allowed distance,
    // and the earliest of equally near names wins.
    size_t bestDistance = allowed + 1;
    for (std::string_view name : known) {
        if (name == word) return {};  // not a slip at all
        const size_t d = editDistance(word, name);
        if (d == 0) return std::string(name);  // the same letters in another case
        // The second test refuses a name that shares nothing with the word: "x" against "y" is 1
        // edit, but the longer length is also 1.
        if (d < bestDistance && d < std::max(word.size(), name.size())) {
            best = name;
            bestDistance = d;
        }
    }
    return std::string(best);
}

std::string nearestName(std::string_view word, const std::vector<std::string>& known) {
    // The views borrow from known only for the call; the result is a string of its own.
    std::vector<std::string_view> views(known.begin(), known.end());
    return nearestName(word, std::span<const std::string_view>(views));
}

std::string didYouMean(std::string_view word, std::span<const std::string_view> known) {
    const std::string near = nearestName(word, known);
    return near.empty() ? std::string() : " (did you mean '" + near + "'?)";
}

std::string didYouMean(std::string_view word, const std::vector<std::string>& known) {
    std::vector<std::string_view> views(known.begin(), known.end());
    return didYouMean(word, std::span<const std::string_view>(views));
}

void WarningList::sortByLine() {
    std::stable_sort(warnings_.begin(), warnings_.end(), [](const Warning& a, const Warning& b) { return a.line < b.line; });
}

void WarningList::add(size_t line, std::string vessel, std::string why) {
    warnings_.push_back(Warning{line, std::move(vessel), std::move(why)});
}

std::string WarningList::report(std::string_view file) const {
    std::string out;
    const size_t shown = std::min(kShown, warnings_.size());
    for (size_t i = 0; i < shown; ++i) {
        const Warning& w = warnings_[i];
        std::string text(file);
        if (w.line > 0) text += ":" + std::to_string(w.line);
        text += ": warning: ";
        if (!w.vessel.empty()) text += "vessel \"" + w.vessel + "\": ";
        text += w.why;
        // Replaces newlines too, so one warning stays on one line; the real line end is added only
        // afterwards.
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
        out += text + "\n";
    }
    if (warnings_.size() > shown) {
        const size_t more = warnings_.size() - shown;
        out += std::string(file) + ": " + std::to_string(more) + " more warning" + (more == 1 ? "" : "s") + "\n";
    }
    return out;
}

}  // namespace sim
