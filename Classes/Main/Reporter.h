#pragma once

#include <string>

#include "ObjC/Value.h"

namespace zorvo {

// What the running tool tells whoever watches it, twice over. For people (the demo): one line per
// event on standard output, "[zorvo] " and the seconds since start() (virtual seconds while the
// machine runs on virtual time), then the text. For programs (the process tests): when the
// environment's ZORVO_RECORD names a file, one JSON object per event appended to it as one line,
// {"t": the same seconds, "event": its name, and its fields}. Silent until the executable calls
// start(), so the in-process tests stay quiet.
class Reporter {
public:
    Reporter() = delete;

    static void start();
    static bool isEnabled();
    // A line for people only.
    static void print(const std::string& text);
    // An event: its line, and its record.
    static void report(const std::string& event, const mac::Dictionary& fields, const std::string& text);
    // A number for a line as the record holds it: its shortest form that reads back as the same
    // number (whole ones without a fraction, huge ones with an exponent).
    static std::string numberText(double value);
};

}  // namespace zorvo
