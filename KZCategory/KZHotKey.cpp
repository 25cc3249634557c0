/*
 * Gives each shortcut record a distinct identifier from one shared atomic counter, and unregisters
 * the record's Carbon hotkey, if one was set, when the record is destroyed.
 */
#include "KZHotKey.h"

#include <atomic>

#include "ObjC/SharedInstance.h"

namespace kz {

namespace {
struct Counter {
    std::atomic<std::uint32_t> value{0};
};

Counter& counter() {
    static const mac::SharedInstance<Counter> instance([] { return std::make_shared<Counter>(); });
    return *instance.get();
}
}  // namespace

// The pre-increment makes the first record 1, and the atomic keeps concurrent calls from getting
// the same value.
std::shared_ptr<KZHotKey> KZHotKey::make() { return std::shared_ptr<KZHotKey>(new KZHotKey(++counter().value)); }

KZHotKey::~KZHotKey() {
    if (hotKeyRef_) mac::UnregisterEventHotKey(hotKeyRef_);
}

std::uint32_t KZHotKey::hotKeyCounter() { return counter().value; }

}  // namespace kz
