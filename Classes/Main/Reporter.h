#pragma once

#include <string>

namespace zorvo {

// What the running tool tells whoever watches it (the demo, the process tests): one line per
// event on standard output, "[zorvo] " and the seconds since start() (virtual seconds when the
// machine runs on virtual time), then the text. Silent until the executable calls start(), so the
// in-process tests stay quiet.
class Reporter {
public:
    Reporter() = delete;

    static void start();
    static bool isEnabled();
    static void print(const std::string& text);
};

}  // namespace zorvo
