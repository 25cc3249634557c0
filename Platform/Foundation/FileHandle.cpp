#include "Foundation/FileHandle.h"

#include <fcntl.h>
#include <unistd.h>

#include "ObjC/SharedInstance.h"

namespace mac {

MAC_OBJECT_IMPL(FileHandle, NSObject)

std::shared_ptr<FileHandle> FileHandle::nullDevice() {
    // Close-on-exec: a child gets it only where it is tied to one of its streams.
    static const SharedInstance<FileHandle> instance([] { return alloc<FileHandle>(open("/dev/null", O_RDWR | O_CLOEXEC)); });
    return instance.get();
}

FileHandle::~FileHandle() {
    if (descriptor_ >= 0) close(descriptor_);
}

}  // namespace mac
