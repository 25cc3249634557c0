#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ObjC/NSObject.h"
#include "ObjC/URL.h"
#include "ObjC/Value.h"

namespace mac {

// The name of the domain every application reads after its own.
inline constexpr const char* NSGlobalDomain = "NSGlobalDomain";

// One user-defaults database: its own domain, searched first, then the global domain. Domains are
// property-list files where macOS keeps them, in the console user's home on the simulated machine:
//   ~/Library/Preferences/<domain>.plist
//   ~/Library/Preferences/.GlobalPreferences.plist                        (the global domain)
//   ~/Library/Group Containers/<group>/Library/Preferences/<group>.plist  (app-group suites)
// Every read looks at the file again, so another process's write shows at the next read; a damaged
// file reads as empty and stays as it is until a value is written. A write never replaces a file
// that does not read back as a whole property list: it waits, a bounded while, for one being
// rewritten in place to settle, else keeps it aside as "<file>.damaged" (said in one line on
// standard error) before the new file takes its place. Writes
// go through at once, atomically, and change only their own keys: under a lock of the domain file
// shared by every process, each reads the newest contents, changes its key and puts the file back.
// A write that could not reach the disk stays in memory and synchronize() retries it. Objects over
// the same domain share what they have read.
class NSUserDefaults : public NSObject {
    MAC_OBJECT(NSUserDefaults)
public:
    // The application's own domain: the main bundle's identifier.
    static std::shared_ptr<NSUserDefaults> standardUserDefaults();
    // A suite. Empty for the names macOS refuses (the global domain, the application's own
    // identifier) and for names that cannot name a domain file (empty, ".", "..", or with a slash).
    static std::shared_ptr<NSUserDefaults> make(const std::string& suiteName);

    Value objectForKey(const std::string& key) const;
    // An absent value removes the key. Values a property list cannot hold are not stored.
    void setObject(const Value& value, const std::string& key);
    void removeObject(const std::string& key);

    // Typed readers, converting as Foundation does: texts and numbers read as text, texts and
    // numbers as numbers and truth values; any other kind gives absent, 0 or false.
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<Array> arrayForKey(const std::string& key) const;
    std::optional<Dictionary> dictionaryForKey(const std::string& key) const;
    std::optional<Data> dataForKey(const std::string& key) const;
    std::int64_t integerForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    // A file URL is stored as its path (with the home folder abbreviated to "~"), any other URL as
    // a keyed archive of an NSURL. A stored text reads as the file URL of that path.
    std::optional<URL> URLForKey(const std::string& key) const;

    void setInteger(std::int64_t value, const std::string& key);
    void setFloat(float value, const std::string& key);
    void setDouble(double value, const std::string& key);
    void setBool(bool value, const std::string& key);
    void setURL(const std::optional<URL>& url, const std::string& key);

    // The Mac path of the property-list file that holds a domain, by the rules above.
    static std::string domainFilePath(const std::string& domain);

    // False while a write of this domain has not reached the disk.
    bool synchronize();

    // The stored contents of a domain ("NSGlobalDomain" for the global one); absent when it has no
    // readable file.
    std::optional<Dictionary> persistentDomainForName(const std::string& domainName) const;
    // Replaces a domain's stored contents (the file is made when missing); values a property list
    // cannot hold are left out. Names that cannot name a domain file are ignored.
    void setPersistentDomain(const Dictionary& domain, const std::string& domainName);

private:
    explicit NSUserDefaults(std::string domain) : domain_(std::move(domain)) {}

    std::string domain_;
};

}  // namespace mac
