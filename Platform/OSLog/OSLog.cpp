#include "OSLog/OSLog.h"

#include "OSLog/LogFormat.h"
#include "OSLog/LogSink.h"

namespace mac {

MAC_OBJECT_IMPL(OSLog, NSObject)

std::shared_ptr<OSLog> OSLog::make(std::string subsystem, std::string category) {
    return alloc<OSLog>(std::move(subsystem), std::move(category));
}

void os_log(std::string_view format, const std::shared_ptr<OSLog>& log, const std::vector<Value>& arguments) {
    LogSink::write({LogDestination::unified, log ? log->subsystem() : std::string(), log ? log->category() : std::string(),
                    LogFormat(format, arguments)});
}

}  // namespace mac
