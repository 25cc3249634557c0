#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ObjC/NSObject.h"

namespace mac {

// How the workspace opens an application: whether it comes forward, and the arguments it starts with.
class NSWorkspaceOpenConfiguration : public NSObject {
    MAC_OBJECT(NSWorkspaceOpenConfiguration)
public:
    static std::shared_ptr<NSWorkspaceOpenConfiguration> make() { return alloc<NSWorkspaceOpenConfiguration>(); }

    bool activates() const { return activates_; }
    void setActivates(bool v) { activates_ = v; }
    const std::vector<std::string>& arguments() const { return arguments_; }
    void setArguments(std::vector<std::string> v) { arguments_ = std::move(v); }

private:
    NSWorkspaceOpenConfiguration() = default;
    bool activates_ = true;
    std::vector<std::string> arguments_;
};

}  // namespace mac
