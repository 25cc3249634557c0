#include "OSLog/NSLog.h"

#include "OSLog/LogFormat.h"
#include "OSLog/LogSink.h"

namespace mac {

void NSLog(std::string_view format, const std::vector<Value>& arguments) {
    LogSink::write({LogDestination::system, {}, {}, LogFormat(format, arguments)});
}

}  // namespace mac
