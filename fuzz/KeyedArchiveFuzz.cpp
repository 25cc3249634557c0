// Keyed archives from stored settings: shortcuts, URLs, lists and dictionaries of them.
#include <cstdint>

#include "Foundation/NSCoder.h"
#include "Foundation/NSKeyedUnarchiver.h"
#include "FuzzTarget.h"
#include "KZShortcut.h"

ZORVO_FUZZ_TARGET(KeyedArchive) {
    mac::Data bytes(data, data + size);
    mac::NSKeyedUnarchiver::unarchivedObjectOfClass<kz::KZShortcut>(bytes);
    mac::NSKeyedUnarchiver::unarchivedObject({&mac::NSArrayClass(), &mac::NSDictionaryClass(), &mac::NSURLClass(),
                                              &mac::NSStringClass(), &kz::KZShortcut::classObject()},
                                             bytes);
    return 0;
}
