/*
 * Reads JSON text into a tree of JsonValue by recursive descent. ParseJson runs a JsonReader over
 * the text, whose `value` picks a method by the first character; objects and arrays call `value`
 * again for what they hold. The methods share the position p_ and leave it just past what they
 * read, so each can start where the last one stopped. A failure records its message and travels up
 * as false, and the caller then gets a blank value instead of half a tree.
 */
#include "support/json_reader.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace testsupport {

namespace {
// The one value that both forms of operator[] return for something absent. It is
// default-constructed, as is the value a JSON null leaves, so the two look alike there; `find`
// tells them apart.
const JsonValue kMissing;
// The outermost value has depth 0, so 257 empty arrays inside one another are read and 258 are
// refused.
constexpr int kMaxDepth = 256;  // nesting deeper than this is refused, not recursed into
}  // namespace

size_t JsonValue::size() const {
    if (kind_ == Kind::Array) return items_.size();
    if (kind_ == Kind::Object) return members_.size();
    return 0;
}

// Goes through the members in the order of the text, so the first of two equal names wins. A value
// that isn't an object has no members and gives null.
const JsonValue* JsonValue::find(std::string_view key) const {
    for (const auto& [k, v] : members_)
        if (k == key) return &v;
    return nullptr;
}

// Never fails, so lookups can be chained, as in v["a"]["b"], without a check at each step.
const JsonValue& JsonValue::operator[](std::string_view key) const {
    const JsonValue* v = find(key);
    return v ? *v : kMissing;
}

// An index past the end, or a value that isn't an array, gives the missing value as well.
const JsonValue& JsonValue::operator[](size_t index) const {
    return index < items_.size() ? items_[index] : kMissing;
}

// Serves for one document: p_ and error_ are never reset.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : s_(text) {}

    // Only blanks may follow the value: "1 2" is refused at offset 2.
    bool document(JsonValue& out) {
        blanks();
        if (!value(out, 0)) return false;
        blanks();
        if (p_ != s_.size()) return fail("text after the value");
        return true;
    }
    const std::string& error() const { return error_; }

private:
    // Keeps the first message only, with the byte offset counted from 0. Returning false lets
    // callers fail in one statement.
    bool fail(const char* what) {
        if (error_.empty()) error_ = "offset " + std::to_string(p_) + ": " + what;
        return false;
    }
    // The bounds test makes the end of the text match no character, so callers need no check of
    // their own.
    bool at(char c) const { return p_ < s_.size() && s_[p_] == c; }
    bool digitAt() const { return p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9'; }
    void blanks() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r')) ++p_;
    }
    // Compares only as many characters as the word has, so "truex" passes here and is refused by
    // whatever reads next.
    bool word(std::string_view w) {
        if (s_.substr(p_, w.size()) != w) return fail("unknown word");
        p_ += w.size();
        return true;
    }

    // Expects blanks to be skipped already and `out` to be newly made: null sets nothing, and
    // false sets only the kind.
    bool value(JsonValue& out, int depth) {
        if (depth > kMaxDepth) return fail("nested too deeply");
        if (p_ >= s_.size()) return fail("a value expected");
        switch (s_[p_]) {
        case '{': return object(out, depth);
        case '[': return array(out, depth);
        case '"':
            out.kind_ = JsonValue::Kind::String;
            return string(out.string_);
        case 't':
            out.kind_ = JsonValue::Kind::Bool;
            out.boolean_ = true;
            return word("true");
        case 'f':
            out.kind_ = JsonValue::Kind::Bool;
            return word("false");
        case 'n': return word("null");
        default: return number(out);
        }
    }

    bool object(JsonValue& out, int depth) {
        out.kind_ = JsonValue::Kind::Object;
        ++p_;
        blanks();
        // The empty object is settled here because the loop insists on a name. That is also why
        // {"a":1,} is refused after its comma.
        if (at('}')) return ++p_, true;
        for (;;) {
            if (!at('"')) return fail("a member name expected");
            std::string key;
            if (!string(key)) return false;
            blanks();
            if (!at(':')) return fail("':' expected");
            ++p_;
            blanks();
            // The member is added first and its value read in place. The reference stays good
            // because the nested calls grow only the new value's own lists, not this one.
            out.members_.emplace_back(std::move(key), JsonValue{});
            if (!value(out.members_.back().second, depth + 1)) return false;
            blanks();
            if (at('}')) return ++p_, true;
            if (!at(',')) return fail("',' or '}' expected");
            ++p_;
            blanks();
        }
    }

    bool array(JsonValue& out, int depth) {
        out.kind_ = JsonValue::Kind::Array;
        ++p_;
        blanks();
        if (at(']')) return ++p_, true;
        for (;;) {
            // Read in place, as object members are. In [1,] the bracket after the comma reaches
            // `number` and is refused.
            out.items_.emplace_back();
            if (!value(out.items_.back(), depth + 1)) return false;
            blanks();
            if (at(']')) return ++p_, true;
            if (!at(',')) return fail("',' or ']' expected");
            ++p_;
            blanks();
        }
    }

    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    bool number(JsonValue& out) {
        // The grammar is checked by hand because from_chars also takes forms JSON forbids, such as
        // "1." and "inf". "01" stops after the 0, and the 1 is then refused as stray text.
        const size_t start = p_;
        if (at('-')) ++p_;
        if (at('0')) {
            ++p_;
        } else if (digitAt()) {
            while (digitAt()) ++p_;
        } else {
            return fail("a value expected");
        }
        if (at('.')) {
            ++p_;
            if (!digitAt()) return fail("a digit expected after '.'");
            while (digitAt()) ++p_;
        }
        if (at('e') || at('E')) {
            ++p_;
            if (at('+') || at('-')) ++p_;
            if (!digitAt()) return fail("a digit expected in the exponent");
            while (digitAt()) ++p_;
        }
        double v = 0.0;
        // from_chars ignores the locale, so the decimal point is always a dot.
        const auto [end, ec] = std::from_chars(s_.data() + start, s_.data() + p_, v);
        if (ec != std::errc() || end != s_.data() + p_) {
            // Goes back so that the offset in the message is where the number starts, as for
            // 1e999.
            p_ = start;
            return fail("number out of range");
        }
        out.kind_ = JsonValue::Kind::Number;
        out.number_ = v;
        return true;
    }

    bool hex4(uint32_t& cp) {
        // p_ never passes the end, so the unsigned subtraction can't wrap.
        if (s_.size() - p_ < 4) return fail("four hex digits expected after \\u");
        cp = 0;
        for (int i = 0; i < 4; ++i, ++p_) {
            const char c = s_[p_];
            uint32_t d;
            if (c >= '0' && c <= '9') d = uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') d = uint32_t(c - 'A' + 10);
            else return fail("four hex digits expected after \\u");
            // Each digit shifts the earlier ones up by four bits: 00e9 goes 0, 0, 14, 233.
            cp = cp * 16 + d;
        }
        return true;
    }

    // Writes one to four bytes by the size of the code point: 0xE9 becomes C3 A9. Surrogates don't
    // get here, since `string` joins or refuses them first.
    static void utf8(uint32_t cp, std::string& out) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    // Bytes outside ASCII are taken as they stand; escapes are decoded.
    bool string(std::string& out) {
        ++p_;  // the opening quote
        for (;;) {
            if (p_ >= s_.size()) return fail("unterminated string");
            const char c = s_[p_];
            if (c == '"') return ++p_, true;
            // The cast matters where char is signed: bytes from 0x80 up would be negative there
            // and pass for control characters.
            if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
            if (c != '\\') {
                out += c;
                ++p_;
                continue;
            }
            if (++p_ >= s_.size()) return fail("unterminated string");
            // p_ is now past the escape's letter, where hex4 expects it; the unknown-escape case
            // steps back so the offset points at the letter.
            const char e = s_[p_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t cp = 0;
                if (!hex4(cp)) return false;
                // Code points above 0xFFFF come as two escapes, high half first, and a half on its
                // own is refused.
                if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("low surrogate without a high one");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    uint32_t low = 0;
                    if (s_.substr(p_, 2) != "\\u") return fail("high surrogate without a low one");
                    p_ += 2;
                    if (!hex4(low)) return false;
                    if (low < 0xDC00 || low > 0xDFFF) return fail("high surrogate without a low one");
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                utf8(cp, out);
                break;
            }
            default: --p_; return fail("unknown escape");
            }
        }
    }

    // A view, so the text must outlive the reader.
    std::string_view s_;
    size_t p_ = 0;
    std::string error_;
};

bool ParseJson(std::string_view text, JsonValue& out, std::string* error) {
    JsonReader reader(text);
    // Read into a local value, so `out` receives either the whole document or a blank value.
    // `error` may be null; on success it is cleared.
    JsonValue v;
    if (!reader.document(v)) {
        out = JsonValue{};
        if (error) *error = reader.error();
        return false;
    }
    out = std::move(v);
    if (error) error->clear();
    return true;
}

}  // namespace testsupport
