#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Carbon/EventHotKeys.h"

namespace kz {

// One registered shortcut of the shortcut manager: its Carbon identifier, what a press runs and,
// unless the event tap serves it, its Carbon registration, which ends when the record goes away.
class KZHotKey {
public:
    // Takes the next identifier of the process-wide counter: the first is 1.
    static std::shared_ptr<KZHotKey> make();
    ~KZHotKey();
    KZHotKey(const KZHotKey&) = delete;
    KZHotKey& operator=(const KZHotKey&) = delete;

    std::uint32_t carbonID() const { return carbonID_; }
    const std::function<void()>& action() const { return action_; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    const mac::EventHotKeyRef& hotKeyRef() const { return hotKeyRef_; }
    void setHotKeyRef(mac::EventHotKeyRef ref) { hotKeyRef_ = std::move(ref); }

    // The identifiers handed out so far in this process (a machine reset starts again).
    static std::uint32_t hotKeyCounter();

private:
    explicit KZHotKey(std::uint32_t carbonID) : carbonID_(carbonID) {}
    std::uint32_t carbonID_;
    std::function<void()> action_;
    mac::EventHotKeyRef hotKeyRef_;
};

}  // namespace kz
