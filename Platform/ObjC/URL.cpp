#include "ObjC/URL.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <memory>

#include "Sim/Machine.h"

namespace mac {

namespace {
struct UrlHandle {
    CURLU* h = curl_url();
    ~UrlHandle() { curl_url_cleanup(h); }
};

// The path stays as written, dot segments included, as Foundation keeps it.
std::optional<std::string> part(const std::string& text, CURLUPart which, unsigned flags = 0) {
    UrlHandle u;
    if (!u.h || curl_url_set(u.h, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE | CURLU_PATH_AS_IS) != CURLUE_OK)
        return std::nullopt;
    char* out = nullptr;
    if (curl_url_get(u.h, which, &out, flags) != CURLUE_OK) return std::nullopt;
    std::string result(out);
    curl_free(out);
    return result;
}

std::string percentEncodePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~' || c == '+' || c == '@' || c == ':' ||
            c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' || c == ',' || c == ';' || c == '=') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
// The scheme as RFC 3986 spells it: a letter, then letters, digits, "+", "-" or ".", then ":".
std::optional<std::string> schemeOf(const std::string& text) {
    auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
    for (std::size_t i = 1; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    return text.substr(0, colon);
}

bool isDirectoryOnMachine(const std::string& macPath) {
    std::error_code ec;
    return std::filesystem::is_directory(sim::Machine::shared().hostPath(macPath), ec);
}

bool existsOnMachine(const std::string& macPath) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(sim::Machine::shared().hostPath(macPath), ec));
}

std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

bool hasForbiddenCharacter(const std::string& text) {
    for (unsigned char c : text)
        if (c <= ' ' || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' || c == '|' || c == '}' || c >= 0x7f)
            return true;
    return false;
}
}  // namespace

std::optional<URL> URL::make(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // A text without a scheme is a relative reference: Foundation keeps it as it is.
    if (text.find(':') == std::string::npos) {
        if (hasForbiddenCharacter(text)) return std::nullopt;
        return URL(text);
    }
    auto scheme = schemeOf(text);
    if (!scheme) return std::nullopt;
    // Opaque links ("mailto:", "x-apple.systempreferences:...") have no authority for libcurl to parse.
    bool hierarchical = text.compare(scheme->size() + 1, 2, "//") == 0;
    if (hierarchical ? !part(text, CURLUPART_SCHEME) : hasForbiddenCharacter(text)) return std::nullopt;
    return URL(text);
}

URL URL::fileURL(const std::string& path, bool isDirectory) {
    std::string p = path;
    if (p.empty() || p.front() != '/') {
        char folder[4096];
        std::string base = getcwd(folder, sizeof folder) ? sim::Machine::shared().macPath(folder) : "/";
        p = base + (base.back() == '/' ? "" : "/") + p;
    }
    if (isDirectory && (p.empty() || p.back() != '/')) p += '/';
    return URL("file://" + percentEncodePath(p));
}

URL URL::fileURLWithPath(const std::string& path) {
    bool directory = (!path.empty() && path.back() == '/') || isDirectoryOnMachine(path);
    return fileURL(path, directory);
}

std::string URL::scheme() const { return schemeOf(text_).value_or(""); }
std::string URL::host() const { return part(text_, CURLUPART_HOST).value_or(""); }

std::string URL::path() const {
    if (text_.find(':') == std::string::npos) return text_;
    std::string p = part(text_, CURLUPART_PATH, CURLU_URLDECODE).value_or("");
    // Foundation's path keeps "." and ".." as written, and drops a trailing slash except for the root.
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::optional<std::string> URL::query() const { return part(text_, CURLUPART_QUERY); }

std::string URL::lastPathComponent() const {
    std::string p = path();
    if (p == "/") return p;
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::vector<std::string> URL::pathComponents() const {
    std::string p = path();
    std::vector<std::string> out;
    if (!p.empty() && p.front() == '/') out.push_back("/");
    std::size_t start = 0;
    while (start < p.size()) {
        std::size_t slash = p.find('/', start);
        if (slash == std::string::npos) slash = p.size();
        if (slash > start) out.push_back(p.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

bool URL::hasDirectoryPath() const {
    std::string raw = rawPath();
    return !raw.empty() && raw.back() == '/';
}

std::string URL::rawPath() const {
    if (text_.find(':') == std::string::npos) return text_;
    return part(text_, CURLUPART_PATH).value_or("");
}

URL URL::withRawPath(const std::string& rawPath) const {
    if (text_.find(':') == std::string::npos) return URL(rawPath);
    UrlHandle u;
    char* out = nullptr;
    if (!u.h ||
        curl_url_set(u.h, CURLUPART_URL, text_.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE | CURLU_PATH_AS_IS) != CURLUE_OK ||
        curl_url_set(u.h, CURLUPART_PATH, rawPath.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK ||
        curl_url_get(u.h, CURLUPART_URL, &out, 0) != CURLUE_OK)
        return *this;
    URL result{std::string(out)};
    curl_free(out);
    return result;
}

URL URL::deletingLastPathComponent() const {
    std::string raw = rawPath();
    if (!raw.empty() && raw.back() == '/') raw.pop_back();
    auto slash = raw.rfind('/');
    if (raw.empty() || raw == "/..") return withRawPath(raw + "/../");
    return withRawPath(slash == std::string::npos ? "./" : raw.substr(0, slash + 1));
}

void URL::climbFolders(const std::function<bool(std::string_view, std::string_view, std::string_view)>& visit) const {
    // Every folder above shares the parent's text but for its path: scheme and authority before it,
    // query and fragment after it (RFC 3986: the path starts at the first "/" after the authority
    // and ends at "?" or "#").
    const std::string parent = deletingLastPathComponent().text_;
    std::string_view text = parent;
    std::size_t start = 0;
    if (text.find(':') != std::string_view::npos) {
        std::size_t authority = text.find("://");
        start = authority == std::string_view::npos ? text.find(':') + 1 : text.find('/', authority + 3);
        if (start == std::string_view::npos) return;
    }
    std::size_t end = std::min(text.find_first_of("?#", start), text.size());
    std::string_view before = text.substr(0, start), path = text.substr(start, end - start), after = text.substr(end);
    for (;;) {
        std::string_view named = path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
        if (named.size() < 2 || visit(before, path, after)) return;
        auto slash = named.rfind('/');
        if (slash == std::string_view::npos) return;
        path = path.substr(0, slash + 1);
    }
}

URL URL::standardized() const {
    std::string raw = rawPath();
    std::vector<std::string> kept;
    std::size_t start = raw.empty() || raw.front() != '/' ? 0 : 1;
    bool directory = false;
    while (start <= raw.size()) {
        std::size_t slash = raw.find('/', start);
        std::string segment = raw.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        directory = segment == "." || segment == "..";
        if (segment == "..") {
            if (!kept.empty()) kept.pop_back();
        } else if (segment != ".") {
            kept.push_back(segment);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string out = !raw.empty() && raw.front() == '/' ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) out += (i ? "/" : "") + kept[i];
    if (directory && !out.empty() && out.back() != '/') out += '/';
    return withRawPath(out);
}

URL URL::appendingPathComponent(const std::string& component) const {
    std::string base = text_;
    if (!base.empty() && base.back() != '/') base += '/';
    return URL(base + percentEncodePath(component));
}

URL URL::resolvingSymlinksInPath() const {
    if (!isFileURL()) return *this;
    auto& machine = sim::Machine::shared();
    std::vector<std::string> pending = split(path());
    std::reverse(pending.begin(), pending.end());  // next component last
    std::string resolved;                           // "" stands for "/"
    int links = 0;
    bool exists = true;  // the path resolved so far exists, so links may follow
    while (!pending.empty()) {
        std::string component = std::move(pending.back());
        pending.pop_back();
        if (component == ".") continue;
        if (component == "..") {
            auto slash = resolved.rfind('/');
            resolved = slash == std::string::npos ? "" : resolved.substr(0, slash);
            continue;
        }
        std::string candidate = resolved + "/" + component;
        std::error_code ec;
        std::string host = machine.hostPath(candidate);
        if (exists && std::filesystem::is_symlink(std::filesystem::symlink_status(host, ec)) && ++links <= 32) {
            std::string target = std::filesystem::read_symlink(host, ec).string();
            if (!ec && !target.empty()) {
                // A link inside the machine's root may name its target by host path or by Mac path.
                if (target.front() == '/') {
                    target = machine.macPath(target);
                    resolved.clear();
                }
                auto parts = split(target);
                pending.insert(pending.end(), parts.rbegin(), parts.rend());
                continue;
            }
        }
        resolved = candidate;
        exists = exists && existsOnMachine(resolved);
    }
    if (resolved.empty()) resolved = "/";
    const std::string privatePrefix = "/private/";
    if (resolved.compare(0, privatePrefix.size(), privatePrefix) == 0 && existsOnMachine(resolved.substr(8))) resolved = resolved.substr(8);
    return fileURL(resolved, hasDirectoryPath() || isDirectoryOnMachine(resolved));
}

}  // namespace mac
