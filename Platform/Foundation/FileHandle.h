#pragma once

#include <memory>
#include <string>

#include "ObjC/NSObject.h"
#include "ObjC/Value.h"

namespace mac {

// An open file descriptor, closed by closeFile or when the handle goes away. What a child process's
// standard stream can be tied to besides a pipe, and a file read by its Mac path.
class FileHandle : public NSObject {
    MAC_OBJECT(FileHandle)
public:
    // "/dev/null", open for reading and writing: reads end at once, writes vanish. Made once.
    static std::shared_ptr<FileHandle> nullDevice();
    // FileHandle(forReadingAtPath:): empty when the file cannot be opened for reading: missing, not
    // readable, or a place kept private from a process without Full Disk Access (refused with EPERM,
    // as macOS does, whatever the file's mode).
    static std::shared_ptr<FileHandle> forReadingAtPath(const std::string& path);
    // FileHandle(fileDescriptor:closeOnDealloc: true): takes the open descriptor over.
    static std::shared_ptr<FileHandle> make(int descriptor) { return alloc<FileHandle>(descriptor); }

    // The rest of the file from the current offset; empty once closed.
    Data readDataToEndOfFile();
    void closeFile();
    // -1 when the device could not be opened or the handle was closed.
    int fileDescriptor() const { return descriptor_; }
    ~FileHandle() override;

private:
    explicit FileHandle(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};

}  // namespace mac
