#pragma once

#include <mutex>
#include <set>

namespace mac::sim {

// The privacy permissions the user has given this machine's tool. A fresh machine has granted none.
// Safe from any thread.
class Permissions {
public:
    enum class Kind { accessibility };

    static Permissions& shared();

    bool isGranted(Kind kind) const;
    void setGranted(Kind kind, bool granted);

private:
    Permissions();
    void reset();

    mutable std::mutex mutex_;
    std::set<Kind> granted_;
};

}  // namespace mac::sim
