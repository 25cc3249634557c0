#pragma once

#include <string>
#include <vector>

namespace mac {

// Where an entry was written: the unified log (os_log) or the classic system log (NSLog).
enum class LogDestination { unified, system };

struct LogEntry {
    LogDestination destination = LogDestination::system;
    std::string subsystem;  // empty for the classic system log
    std::string category;   // empty for the classic system log
    std::string text;

    bool operator==(const LogEntry& other) const = default;
};

// The one place every log entry of this process ends up: syslog(3) normally; in capture mode the
// entries are kept in memory instead, so tests can read exactly what was written. A machine reset
// drops the captured entries and leaves capture mode.
class LogSink {
public:
    static void write(const LogEntry& entry);

    static void setCapturing(bool capturing);
    static bool isCapturing();
    static std::vector<LogEntry> captured();
    static void clearCaptured();
};

}  // namespace mac
