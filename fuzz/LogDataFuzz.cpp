// Byte buffers handed to the log call: parsed as JSON, else shown as UTF-8 text.
#include <cstdint>

#include "KZLogFormatter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kz::KZLogDataText(mac::Data(data, data + size));
    return 0;
}
