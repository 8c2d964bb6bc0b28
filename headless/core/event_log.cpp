// The JSON Lines log, the terminal lines and the run's summary.
#include "core/event_log.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sim {
namespace {

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not one.
size_t utf8Length(std::string_view s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Bytes 0x80 to 0xC1 cannot start a sequence and give 0. Those from 0xF5 up fall into the
    // three-byte branch here, and the next line turns them away.
    size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    // The last test catches a sequence cut short by the end of the text, which keeps the loop
    // below within bounds.
    if (c >= 0xF5 || n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    return n;
}

void appendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const size_t n = utf8Length(s, i)) {
            out.append(s.substr(i, n));
            // The loop's own ++i steps over the last byte of the sequence.
            i += n - 1;
        } else {
            // A byte of another code page: the character of the same number.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        }
    }
    out += '"';
}

// The shortest text that reads back as d; JSON has no infinities, so those
// (which the host never keeps) are written as null.
void appendExact(std::string& out, double d) {
    // NaN differs from itself, and an infinity minus itself is NaN, which is not equal to 0. Every
    // finite number passes both tests.
    if (d != d || d - d != 0) {
        out += "null";
        return;
    }
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    // to_chars writes no terminating zero, so the end comes from r.ptr. It also ignores the
    // locale, which keeps the decimal point a point, as JSON needs.
    out.append(buf, r.ptr);
}

void appendInteger(std::string& out, int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// A number for a person: at most six significant digits, no exponent for
// the masses and distances a run shows.
void appendShort(std::string& out, double d) {
    char buf[48];
    if (d == static_cast<double>(static_cast<int64_t>(d)) && d > -1e15 && d < 1e15) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
    } else if (d > -1e9 && d < 1e9) {
        std::snprintf(buf, sizeof buf, "%.6g", d);
        // %.6g turns to an exponent from a million up and below 0.0001. 1234567.5 would show as
        // 1.23457e+06 and is printed again as 1234567.5000.
        if (std::strchr(buf, 'e')) std::snprintf(buf, sizeof buf, "%.4f", d);
    } else {
        std::snprintf(buf, sizeof buf, "%.6g", d);
    }
    out += buf;
}

void appendValue(std::string& out, const EventField& f) {
    switch (f.type) {
        case EventField::Type::Text: out.append(f.text); break;
        case EventField::Type::Int: appendInteger(out, f.integer); break;
        // Rounded for reading, whereas eventJson writes the same field with appendExact so that it
        // reads back unchanged.
        case EventField::Type::Number: appendShort(out, f.number); break;
        case EventField::Type::Bool: out += f.yes ? "true" : "false"; break;
    }
}

// The kind's line template filled in: {name} is the field's value (nothing
// when the event has none), {name?A|B} is A for a true field, else B. Runs
// of blanks left by empty fields shrink to one, and none ends the line.
void appendFilled(std::string& out, const Event& e, std::string_view tmpl) {
    // out may already hold text from the caller; only what is appended from here on has its blanks
    // squeezed.
    const size_t start = out.size();
    while (!tmpl.empty()) {
        const size_t open = tmpl.find('{');
        // Without an opening brace, open is npos and this appends the whole rest of the template.
        out.append(tmpl.substr(0, open));
        if (open == std::string_view::npos) break;
        const size_t close = tmpl.find('}', open);
        // An opening brace that is never closed ends the line there: the text before it is kept,
        // the rest dropped.
        if (close == std::string_view::npos) break;
        std::string_view placeholder = tmpl.substr(open + 1, close - open - 1);
        tmpl.remove_prefix(close + 1);
        const size_t q = placeholder.find('?');
        const EventField* f = e.field(placeholder.substr(0, q));
        if (q == std::string_view::npos) {
            if (f) appendValue(out, *f);
            continue;
        }
        const std::string_view choices = placeholder.substr(q + 1);
        const size_t bar = choices.find('|');
        // A field that is missing or not a Bool counts as false, so it selects the second choice.
        const bool yes = f && f->type == EventField::Type::Bool && f->yes;
        // For {down?down|up} the choices are "down|up", giving "down" when true and "up" when
        // false. Without a bar, a false field adds nothing.
        out.append(yes ? choices.substr(0, bar) : bar == std::string_view::npos ? std::string_view{} : choices.substr(bar + 1));
    }
    size_t w = start;
    // Squeezes in place: w never passes r, so no character is overwritten before it is read. A
    // blank is skipped at the start or after another blank, including blanks that came from a
    // field's value.
    for (size_t r = start; r < out.size(); ++r) {
        if (out[r] == ' ' && (w == start || out[w - 1] == ' ')) continue;
        out[w++] = out[r];
    }
    while (w > start && out[w - 1] == ' ') --w;
    out.resize(w);
}

void appendSearchText(std::string& out, const Event& e) {
    if (!e.vessel.empty()) {
        out.append(e.vessel);
        // These two blanks survive because appendFilled squeezes only its own part of out.
        out += "  ";
    }
    const EventKindRow& row = eventKindRow(e.kind);
    out += row.name;
    out += ' ';
    appendFilled(out, e, row.line);
}

}  // namespace

void eventJson(const Event& e, std::string& out) {
    out.clear();
    out += "{\"frame\":";
    appendInteger(out, static_cast<int64_t>(e.frame));
    out += ",\"t\":";
    appendExact(out, e.t);
    out += ",\"kind\":\"";
    // Written without escaping, so a kind's name must hold no quote, backslash or control byte.
    out += eventKindRow(e.kind).name;
    out += '"';
    if (!e.vessel.empty()) {
        out += ",\"vessel\":";
        appendJsonString(out, e.vessel);
    }
    for (const EventField& f : e.all()) {
        // The frame, time and kind always come first, so a comma before each field is right even
        // for the first one.
        out += ',';
        appendJsonString(out, f.name);
        out += ':';
        switch (f.type) {
            case EventField::Type::Text: appendJsonString(out, f.text); break;
            case EventField::Type::Int: appendInteger(out, f.integer); break;
            case EventField::Type::Number: appendExact(out, f.number); break;
            case EventField::Type::Bool: out += f.yes ? "true" : "false"; break;
        }
    }
    out += "}\n";
}

void eventLine(const Event& e, std::string& out) {
    out.clear();
    char head[64];
    std::snprintf(head, sizeof head, "f %llu  t %.2f  ", static_cast<unsigned long long>(e.frame), e.t);
    out += head;
    appendSearchText(out, e);
    // A person's terminal gets no control bytes from a module's text.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    // Added after the replacement above, which would otherwise turn it into '?'.
    out += '\n';
}

std::string eventSearchText(const Event& e) {
    std::string out;
    appendSearchText(out, e);
    return out;
}

JsonLinesLog::~JsonLinesLog() {
    // file_ is still set only when the log was opened and finish() never ran. The temporary is
    // then discarded and the target stays as it was.
    if (file_ == nullptr) return;
    std::fclose(file_);
    ::unlink(temporary_.c_str());
}

Status JsonLinesLog::open(const std::string& hostPath) {
    target_ = hostPath;
    temporary_ = hostPath + ".tmpXXXXXX";
    // mkstemp writes the name it chose over the X's in temporary_, which the later rename and
    // unlink rely on. The file shares the target's folder, so the rename stays within one file
    // system and replaces the old log in one step.
    const int fd = ::mkstemp(temporary_.data());
    if (fd < 0 || (file_ = ::fdopen(fd, "w")) == nullptr) {
        // When fdopen fails the descriptor still belongs to this function, and the file already
        // exists, so both must be cleaned up.
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temporary_.c_str());
        }
        return Status::Fail("cannot write '" + hostPath + "'");
    }
    return Status::Ok();
}

void JsonLinesLog::onEvent(const Event& event) {
    // After the first short write nothing more is written. The failure is remembered and reported
    // by finish().
    if (file_ == nullptr || failed_) return;
    eventJson(event, line_);
    failed_ = std::fwrite(line_.data(), 1, line_.size(), file_) != line_.size();
}

Status JsonLinesLog::finish() {
    if (file_ == nullptr) return Status::Fail("cannot write '" + target_ + "'");
    // fflush hands the buffer to the system and fsync waits for it to reach the disk. Both come
    // before the rename, so the target's name is not given to data still unwritten.
    const bool closed = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    // fclose stands first in the chain so that it runs even after an earlier failure; the stream
    // is released either way.
    const bool ok = std::fclose(file_) == 0 && closed && !failed_;
    // Keeps the destructor from closing the stream a second time.
    file_ = nullptr;
    // The rename is tried only when every write succeeded, so a failed log never replaces the old
    // one.
    if (!ok || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        ::unlink(temporary_.c_str());
        return Status::Fail("cannot write '" + target_ + "'");
    }
    return Status::Ok();
}

void EventPrinter::onEvent(const Event& event) {
    eventLine(event, line_);
    std::fwrite(line_.data(), 1, line_.size(), out_);
}

void RunTally::onEvent(const Event& event) {
    switch (event.kind) {
        case EventKind::Created: ++made; break;
        case EventKind::Deleted: ++removed; break;
        case EventKind::Violation: ++violations; break;
        case EventKind::Message: {
            const EventField* change = event.field("change");
            // Counts lines that appeared or changed, so one HUD line that changes three times adds
            // three more. A line that went was counted when it was shown.
            if (change && change->text != "went") ++messages;
            break;
        }
        default: break;
    }
}

std::string formatSummary(const RunSummary& s) {
    char line[512];
    std::string out;
    std::snprintf(line, sizeof line,
                  "karvex-sim: %s: %llu frame%s, %.2f s simulated in %.2f s; %llu vessel%s made, %llu removed; "
                  "%llu message%s shown\n",
                  s.scenario.c_str(), static_cast<unsigned long long>(s.frames), s.frames == 1 ? "" : "s",
                  s.simSeconds, s.wallSeconds, static_cast<unsigned long long>(s.tally.made),
                  s.tally.made == 1 ? "" : "s", static_cast<unsigned long long>(s.tally.removed),
                  static_cast<unsigned long long>(s.tally.messages), s.tally.messages == 1 ? "" : "s");
    out += line;
    // This line and those below appear only when they have something to tell, so a plain run ends
    // with the single line above.
    if (s.warnings > 0) {
        std::snprintf(line, sizeof line, "karvex-sim: %zu scenario warning%s\n", s.warnings, s.warnings == 1 ? "" : "s");
        out += line;
    }
    if (s.expectations > 0) {
        std::snprintf(line, sizeof line, "karvex-sim: expectations: %zu of %zu held\n", s.expectationsHeld,
                      s.expectations);
        out += line;
    }
    if (!s.outputs.empty()) {
        out += "karvex-sim: wrote";
        for (size_t i = 0; i < s.outputs.size(); ++i) out += (i ? ", " : " ") + s.outputs[i];
        out += '\n';
    }
    if (!s.writeDir.empty()) out += "karvex-sim: files the module wrote are in " + s.writeDir + "\n";
    return out;
}

}  // namespace sim
