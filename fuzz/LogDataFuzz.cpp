// Byte buffers handed to the log call: parsed as JSON, else shown as UTF-8 text.
#include <cstdint>

#include "FuzzTarget.h"
#include "KZLogFormatter.h"

ZORVO_FUZZ_TARGET(LogData) {
    kz::KZLogDataText(mac::Data(data, data + size));
    return 0;
}
