// A reader of JSON documents for tests that check the program's outputs.
//
// Strict: the whole text must be one value with blanks around it. Strings
// come back as UTF-8 with every escape decoded (\uXXXX, surrogate pairs
// included); objects keep their members in document order, duplicates and all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

class JsonValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isNumber() const { return kind_ == Kind::Number; }

    // The value, or false / 0 / empty when it is of another kind.
    bool boolean() const { return boolean_; }
    double number() const { return number_; }
    const std::string& string() const { return string_; }
    const std::vector<JsonValue>& items() const { return items_; }
    const std::vector<std::pair<std::string, JsonValue>>& members() const { return members_; }

    // Elements of an array, members of an object; 0 for anything else.
    size_t size() const;
    // The first member with this key, or null when there is none.
    const JsonValue* find(std::string_view key) const;
    // The member or element, or a null value when it is missing.
    const JsonValue& operator[](std::string_view key) const;
    const JsonValue& operator[](size_t index) const;

private:
    friend class JsonReader;
    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    double number_ = 0.0;
    std::string string_;
    std::vector<JsonValue> items_;
    std::vector<std::pair<std::string, JsonValue>> members_;
};

// Parses text into out. On failure returns false, leaves out null and, when
// error is given, says what was wrong at which byte offset.
bool ParseJson(std::string_view text, JsonValue& out, std::string* error = nullptr);

}  // namespace testsupport
