#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace mac::sim {

// The sandbox's view of the files outside the tool's container, by Mac path. The user grants an
// item by choosing it in an open panel, and resolving a security-scoped bookmark grants the item it
// names again; starting access to a granted item opens it and everything below it for this run.
// A reset forgets everything. Safe from any thread.
class SecurityScope {
public:
    static SecurityScope& shared();

    void grant(const std::string& path);
    bool isGranted(const std::string& path) const;
    // A fault for tests: the system no longer lets the process into the item, granted or not.
    void refuse(const std::string& path);

    // False when the item was never granted or is refused. Starts nest: each start wants a stop.
    bool startAccessing(const std::string& path);
    void stopAccessing(const std::string& path);
    // Reachable: the item or one of its ancestors is being accessed.
    bool isReachable(const std::string& path) const;
    // The items being accessed, in path order.
    std::vector<std::string> accessedPaths() const;

private:
    SecurityScope();
    void reset();

    mutable std::mutex mutex_;
    std::set<std::string> granted_;
    std::set<std::string> refused_;
    std::map<std::string, int> accessing_;  // path -> open starts
};

}  // namespace mac::sim
