#include "Foundation/NSPathUtilities.h"

#include <sys/stat.h>
#include <unistd.h>

#include <deque>

#include "Foundation/NSFileManager.h"
#include "Sim/Machine.h"

namespace mac {

namespace {

// Runs of slashes as one, without a trailing slash unless the path is the root.
std::string fixingSlashes(const std::string& path) {
    std::string out;
    for (char c : path)
        if (c != '/' || out.empty() || out.back() != '/') out += c;
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// The non-empty names between the slashes.
std::vector<std::string> names(const std::string& path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) out.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

// Where the extension's dot is in the fixed path, if the last name has an extension.
std::optional<std::size_t> extensionDot(const std::string& fixed) {
    std::size_t nameStart = fixed.rfind('/');
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    std::size_t dot = fixed.rfind('.');
    if (dot == std::string::npos || dot <= nameStart) return std::nullopt;
    return dot;
}

std::string joined(const std::vector<std::string>& parts, bool absolute) {
    std::string out = absolute ? "/" : "";
    for (const auto& part : parts) {
        if (!out.empty() && out.back() != '/') out += '/';
        out += part;
    }
    return out;
}

bool existsAt(const std::string& macPath) {
    struct stat info {};
    return lstat(sim::Machine::shared().hostPath(macPath).c_str(), &info) == 0;
}

std::optional<std::string> linkTarget(const std::string& macPath) {
    auto& machine = sim::Machine::shared();
    std::string host = machine.hostPath(macPath);
    struct stat info {};
    if (lstat(host.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return std::nullopt;
    std::string target(static_cast<std::size_t>(info.st_size) + 256, '\0');
    ssize_t length = readlink(host.c_str(), target.data(), target.size());
    if (length <= 0) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    // A link made on the host to a place inside the root points at that Mac path.
    return target.front() == '/' ? machine.macPath(target) : target;
}

}  // namespace

std::string lastPathComponent(const std::string& path) {
    std::string fixed = fixingSlashes(path);
    if (fixed == "/") return fixed;
    std::size_t slash = fixed.rfind('/');
    return slash == std::string::npos ? fixed : fixed.substr(slash + 1);
}

std::string pathExtension(const std::string& path) {
    std::string fixed = fixingSlashes(path);
    auto dot = extensionDot(fixed);
    return dot ? fixed.substr(*dot + 1) : "";
}

std::string stringByDeletingLastPathComponent(const std::string& path) {
    std::string fixed = fixingSlashes(path);
    if (fixed == "/") return fixed;
    std::size_t slash = fixed.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : fixed.substr(0, slash);
}

std::string stringByDeletingPathExtension(const std::string& path) {
    std::string fixed = fixingSlashes(path);
    auto dot = extensionDot(fixed);
    return dot ? fixed.substr(0, *dot) : fixed;
}

std::vector<std::string> pathComponents(const std::string& path) {
    std::vector<std::string> out;
    if (path.empty()) return out;
    if (path.front() == '/') out.push_back("/");
    auto inner = names(path);
    out.insert(out.end(), inner.begin(), inner.end());
    if (path.back() == '/' && !inner.empty()) out.push_back("/");
    return out;
}

std::string pathWithComponents(const std::vector<std::string>& components) {
    std::string out;
    for (const auto& component : components) {
        if (!out.empty()) out += '/';
        out += component;
    }
    return fixingSlashes(out);
}

std::string stringByAppendingPathComponent(const std::string& path, const std::string& component) {
    if (path.empty()) return fixingSlashes(component);
    return fixingSlashes(path + "/" + component);
}

std::optional<std::string> stringByAppendingPathExtension(const std::string& path, const std::string& extension) {
    std::string fixed = fixingSlashes(path);
    if (fixed.empty() || fixed == "/" || extension.empty() || extension.find('/') != std::string::npos) return std::nullopt;
    return fixed + "." + extension;
}

std::string stringByExpandingTildeInPath(const std::string& path) {
    if (path.empty() || path.front() != '~') return path;
    std::size_t slash = path.find('/');
    std::string name = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::string rest = slash == std::string::npos ? "" : path.substr(slash);
    std::optional<std::string> home;
    if (name.empty()) {
        home = NSHomeDirectory();
    } else if (auto user = sim::Machine::shared().user(name)) {
        home = user->home;
    }
    if (!home) return path;
    return fixingSlashes(*home + rest);
}

std::string stringByResolvingSymlinksInPath(const std::string& path) {
    std::string expanded = stringByExpandingTildeInPath(path);
    if (expanded.empty() || expanded.front() != '/') {
        std::vector<std::string> kept;
        for (auto& name : names(expanded))
            if (name != ".") kept.push_back(name);
        return joined(kept, false);
    }
    std::deque<std::string> pending;
    for (auto& name : names(expanded)) pending.push_back(name);
    std::vector<std::string> resolved;
    // As the kernel does, a chain of more links than this is a loop: the rest stays as written.
    int linksLeft = 32;
    while (!pending.empty()) {
        std::string name = pending.front();
        pending.pop_front();
        if (name == ".") continue;
        if (name == "..") {
            if (!resolved.empty()) resolved.pop_back();
            continue;
        }
        resolved.push_back(name);
        if (linksLeft == 0) continue;
        auto target = linkTarget(joined(resolved, true));
        if (!target) continue;
        --linksLeft;
        resolved.pop_back();
        if (target->front() == '/') resolved.clear();
        auto targetNames = names(*target);
        pending.insert(pending.begin(), targetNames.begin(), targetNames.end());
    }
    std::string result = joined(resolved, true);
    static const std::string privatePrefix = "/private/";
    if (result.compare(0, privatePrefix.size(), privatePrefix) == 0 && existsAt(result.substr(privatePrefix.size() - 1)))
        return result.substr(privatePrefix.size() - 1);
    return result;
}

}  // namespace mac
