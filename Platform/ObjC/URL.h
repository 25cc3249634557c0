#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mac {

// A URL value. Parsing goes through libcurl's URL API; file URLs keep their path.
class URL {
public:
    // Failable: an unparsable text gives nothing.
    static std::optional<URL> make(const std::string& text);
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
    URL appendingPathComponent(const std::string& component) const;
    // Whether the URL's path ends in "/".
    bool hasDirectoryPath() const;
    // "/" followed by each component of the path: ["/", "Users", "me"]; ["/"] for the root.
    std::vector<std::string> pathComponents() const;
    // Foundation's forms of a file URL (other URLs come back unchanged):
    // the path with "." and ".." segments removed, lexically;
    URL standardized() const;
    // symbolic links on the machine resolved, as far as the path exists, and a leading "/private"
    // dropped when what is left exists too; a folder keeps its trailing "/";
    URL resolvingSymlinksInPath() const;
    // the last component removed, keeping the "/" before it; the root gives "file:///../", as
    // Foundation's does, so code that climbs to the root has to stop there by itself.
    URL deletingLastPathComponent() const;

    bool operator==(const URL& o) const { return text_ == o.text_; }

private:
    explicit URL(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

}  // namespace mac
