#include "Foundation/FileHandle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "ObjC/SharedInstance.h"
#include "Sim/Machine.h"
#include "Sim/ProtectedFiles.h"

namespace mac {

MAC_OBJECT_IMPL(FileHandle, NSObject)

std::shared_ptr<FileHandle> FileHandle::nullDevice() {
    // Close-on-exec: a child gets it only where it is tied to one of its streams.
    static const SharedInstance<FileHandle> instance([] { return alloc<FileHandle>(open("/dev/null", O_RDWR | O_CLOEXEC)); });
    return instance.get();
}

std::shared_ptr<FileHandle> FileHandle::forReadingAtPath(const std::string& path) {
    if (path.empty()) return nullptr;
    if (!sim::MayReadPath(path)) {
        errno = EPERM;
        return nullptr;
    }
    int descriptor = open(sim::Machine::shared().hostPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    return alloc<FileHandle>(descriptor);
}

FileHandle::~FileHandle() { closeFile(); }

Data FileHandle::readDataToEndOfFile() {
    Data data;
    if (descriptor_ < 0) return data;
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t n = read(descriptor_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data.insert(data.end(), buffer, buffer + n);
    }
    return data;
}

void FileHandle::closeFile() {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
}

}  // namespace mac
