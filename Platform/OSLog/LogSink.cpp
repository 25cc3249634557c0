#include "OSLog/LogSink.h"

#include <syslog.h>

#include <mutex>

#include "Sim/Machine.h"

namespace mac {

namespace {
struct SinkState {
    std::mutex mutex;
    bool capturing = false;
    std::vector<LogEntry> entries;
    std::once_flag syslogOpened;

    SinkState() {
        sim::Machine::shared().addResetHandler([this] {
            std::lock_guard lock(mutex);
            capturing = false;
            entries.clear();
        });
    }
};

SinkState& state() {
    static SinkState* sink = new SinkState();
    return *sink;
}

void writeToSyslog(SinkState& sink, const LogEntry& entry) {
    std::call_once(sink.syslogOpened, [] { openlog(nullptr, LOG_PID, LOG_USER); });
    if (entry.destination == LogDestination::unified)
        syslog(LOG_NOTICE, "[%s:%s] %s", entry.subsystem.c_str(), entry.category.c_str(), entry.text.c_str());
    else
        syslog(LOG_NOTICE, "%s", entry.text.c_str());
}
}  // namespace

void LogSink::write(const LogEntry& entry) {
    SinkState& sink = state();
    {
        std::lock_guard lock(sink.mutex);
        if (sink.capturing) {
            sink.entries.push_back(entry);
            return;
        }
    }
    writeToSyslog(sink, entry);
}

void LogSink::setCapturing(bool capturing) {
    SinkState& sink = state();
    std::lock_guard lock(sink.mutex);
    sink.capturing = capturing;
}

bool LogSink::isCapturing() {
    SinkState& sink = state();
    std::lock_guard lock(sink.mutex);
    return sink.capturing;
}

std::vector<LogEntry> LogSink::captured() {
    SinkState& sink = state();
    std::lock_guard lock(sink.mutex);
    return sink.entries;
}

void LogSink::clearCaptured() {
    SinkState& sink = state();
    std::lock_guard lock(sink.mutex);
    sink.entries.clear();
}

}  // namespace mac
