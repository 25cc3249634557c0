/*
 * Sends the tool's events to watchers once start() has run: a line with seconds since start on
 * standard output, and a JSON record appended to the file named by ZORVO_RECORD. Times come from
 * the monotonic clock; each record opens, appends and closes the file under one mutex, so
 * concurrent reports never mix their lines.
 */
#include "Main/Reporter.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <mutex>

#include "Dispatch/Clock.h"
#include "Foundation/JSONNullWriting.h"
#include "Foundation/ProcessInfo.h"

namespace zorvo {

namespace {
std::atomic<bool> enabled{false};
std::atomic<double> startTime{0};

double secondsSinceStart() { return mac::Clock::monotonic() - startTime; }

void appendRecord(const mac::Dictionary& record) {
    static std::mutex mutex;
    // The environment is consulted on every record, and an unset or empty ZORVO_RECORD writes
    // nothing.
    auto environment = mac::ProcessInfo::processInfo().environment();
    auto file = environment.find("ZORVO_RECORD");
    if (file == environment.end() || file->second.empty()) return;
    // A field with nothing in it ("png": no picture) is written as null.
    auto line = mac::JSONDataWritingAbsentAsNull(record);
    if (!line) return;
    std::lock_guard lock(mutex);
    if (std::FILE* out = std::fopen(file->second.c_str(), "a")) {
        std::fprintf(out, "%s\n", line->c_str());
        std::fclose(out);
    }
}
}  // namespace

void Reporter::start() {
    startTime = mac::Clock::monotonic();
    enabled = true;
}

bool Reporter::isEnabled() { return enabled; }

void Reporter::print(const std::string& text) {
    if (!enabled) return;
    // Flushed at once: a watcher reading through a pipe sees each line as it happens.
    std::printf("[zorvo] %7.3fs  %s\n", secondsSinceStart(), text.c_str());
    std::fflush(stdout);
}

void Reporter::report(const std::string& event, const mac::Dictionary& fields, const std::string& text) {
    if (!enabled) return;
    mac::Dictionary record{{"t", secondsSinceStart()}, {"event", event}};
    for (const auto& [key, value] : fields) record.set(key, value);
    appendRecord(record);
    print(text);
}

std::string Reporter::numberText(double value) {
    char text[32];
    // Thirty-two characters hold the shortest round-trip form of any double.
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

}  // namespace zorvo
