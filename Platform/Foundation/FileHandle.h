#pragma once

#include <memory>

#include "ObjC/NSObject.h"

namespace mac {

// An open file descriptor, closed when the handle goes away. What a child process's standard stream
// can be tied to besides a pipe.
class FileHandle : public NSObject {
    MAC_OBJECT(FileHandle)
public:
    // "/dev/null", open for reading and writing: reads end at once, writes vanish. Made once.
    static std::shared_ptr<FileHandle> nullDevice();

    // -1 when the device could not be opened.
    int fileDescriptor() const { return descriptor_; }
    ~FileHandle() override;

private:
    explicit FileHandle(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};

}  // namespace mac
