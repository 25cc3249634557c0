#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mac::sim {

// The privacy permissions the user has given this machine's tool, as System Settings' privacy panes
// hold them. A fresh machine has granted none. The user may grant or revoke one at any time; every
// change is announced to the observers, so whoever follows a permission (Accessibility's trust test,
// the window list) hears of it wherever it was changed. The machine also keeps the requests the tool
// made for a permission (the system's prompt), in order. Safe from any thread.
class Permissions {
public:
    enum class Kind { accessibility, screenRecording, fullDiskAccess };

    // A request the tool made: the permission and the call that asked for it.
    struct Request {
        Kind kind;
        std::string by;
        bool operator==(const Request&) const = default;
    };

    static Permissions& shared();

    bool isGranted(Kind kind) const;
    // A change (not a repeat of what holds) is announced after the lock is released, on this thread.
    void setGranted(Kind kind, bool granted);

    using Observer = std::function<void(Kind kind, bool granted)>;
    // An observer that is wiring rather than state survives a reset when `keepOnReset` is set.
    int addObserver(Observer observer, bool keepOnReset = false);
    void removeObserver(int token);

    void recordRequest(Kind kind, std::string by);
    std::vector<Request> requests() const;

    // "accessibility", "screenRecording", "fullDiskAccess": the names scenarios and records use.
    static std::string name(Kind kind);
    static std::optional<Kind> kindNamed(const std::string& name);

private:
    Permissions();
    void reset();

    mutable std::mutex mutex_;
    std::set<Kind> granted_;
    std::vector<Request> requests_;
    std::map<int, Observer> observers_;
    std::set<int> kept_;
    int nextObserver_ = 1;
};

}  // namespace mac::sim
