#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mac {

// A URL value. Parsing goes through libcurl's URL API; file URLs keep their path.
class URL {
public:
    // Failable: an unparsable text gives nothing.
    static std::optional<URL> make(const std::string& text);
    // A relative path is taken from the current working folder (its Mac path), as Foundation does.
    static URL fileURL(const std::string& path, bool isDirectory = false);
    // URL(fileURLWithPath:): a path that ends in "/" or names an existing folder on the machine
    // gives a URL ending in "/" ("file:///Volumes/"), any other path one without.
    static URL fileURLWithPath(const std::string& path);

    const std::string& absoluteString() const { return text_; }
    bool isFileURL() const { return scheme() == "file"; }
    std::string scheme() const;
    std::string host() const;
    std::string path() const;  // percent-decoded
    std::optional<std::string> query() const;
    std::string lastPathComponent() const;
    // The path's parts: "/" first for an absolute path, then its names (no trailing "/").
    std::vector<std::string> pathComponents() const;
    // Whether the path ends with a slash: the URL names a folder.
    bool hasDirectoryPath() const;
    URL appendingPathComponent(const std::string& component) const;
    // The folder holding the last component, as a folder URL: "file:///a/b" -> "file:///a/"; the root
    // gives "file:///../", as in Foundation, so code that climbs to the root has to stop there by itself.
    URL deletingLastPathComponent() const;
    // The folders above this URL, innermost first, as deletingLastPathComponent() climbs from it
    // while the path is longer than "/" (the root is not among them; "." and ".." are components
    // like any other): each handed to `visit` as the three parts of its absolute string, the text
    // before the path, the percent-encoded path (ending in "/") and the text after it, until `visit`
    // answers true. The URL is parsed once, so a climb takes time in proportion to the path, however
    // deep, and the caller builds only the texts it needs.
    void climbFolders(const std::function<bool(std::string_view before, std::string_view path, std::string_view after)>& visit) const;
    // Without "." and ".." segments (RFC 3986); links are not resolved.
    URL standardized() const;
    // A file URL with the machine's symbolic links resolved, as far as the path exists, and a leading
    // "/private" dropped when what is left exists too; a folder keeps its trailing "/". Other URLs
    // come back unchanged.
    URL resolvingSymlinksInPath() const;

    bool operator==(const URL& o) const { return text_ == o.text_; }

private:
    explicit URL(std::string text) : text_(std::move(text)) {}
    // The path as written (percent-encoded), and this URL with another one.
    std::string rawPath() const;
    URL withRawPath(const std::string& rawPath) const;
    std::string text_;
};

}  // namespace mac
