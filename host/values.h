// Reading values that cross the interface: the blanks between the values of
// a scenario line (or of any text line the simulator or a module reads), and
// whether a double that stands for a whole number, as the add-ons' markers
// carry them, fits an int. Both the simulator and the module read with these.
#pragma once

// The C locale's white space: blank, tab, line feed, vertical tab, form feed
// and carriage return.
constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Whether v converts to an int without overflow (truncated toward zero); false
// for NaN and the infinities.
constexpr bool fitsInt(double v) { return v > -2147483649.0 && v < 2147483648.0; }
