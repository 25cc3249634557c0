/*
 * Validates and records what the scripted user picks in an open panel, on top of the save panel's
 * answer loop. choose runs the path through choosable, stores it as the only chosen item, grants
 * sandbox access and ends with OK, or ends cancelled when the item is refused; url and urls then
 * read that list.
 */
#include "AppKit/NSOpenPanel.h"

#include <algorithm>
#include <filesystem>

#include "Sim/Machine.h"
#include "Sim/SecurityScope.h"

namespace mac {

MAC_OBJECT_IMPL(NSOpenPanel, NSSavePanel)

std::optional<URL> NSOpenPanel::url() const {
    if (chosen_.empty()) return std::nullopt;
    return chosen_.front();
}

void NSOpenPanel::choose(const std::string& path) {
    auto item = choosable(path);
    if (!item) return end(NSModalResponseCancel);
    chosen_ = {*item};
    sim::SecurityScope::shared().grant(item->path());
    end(NSModalResponseOK);
}

std::optional<URL> NSOpenPanel::choosable(const std::string& path) {
    auto& machine = sim::Machine::shared();
    std::error_code ec;
    auto status = std::filesystem::status(machine.hostPath(path), ec);
    if (!std::filesystem::exists(status)) return std::nullopt;
    bool isDirectory = std::filesystem::is_directory(status);
    // A directory needs canChooseDirectories and anything else needs canChooseFiles, so with the
    // defaults only files pass.
    if (isDirectory ? !canChooseDirectories_ : !canChooseFiles_) return std::nullopt;
    if (!isDirectory && allowedFileTypes_ && !allowedFileTypes_->empty()) {
        std::string extension = std::filesystem::path(path).extension().string();
        // extension() keeps the dot, so "a.txt" is matched as "txt"; when the list is non-empty, a
        // file without an extension is refused.
        if (extension.empty() || std::find(allowedFileTypes_->begin(), allowedFileTypes_->end(), extension.substr(1)) == allowedFileTypes_->end())
            return std::nullopt;
    }
    URL item = URL::fileURLWithPath(path);
    if (auto d = delegate(); d && !d->panelShouldEnableURL(self<NSOpenPanel>(), item)) return std::nullopt;
    return item;
}

}  // namespace mac
