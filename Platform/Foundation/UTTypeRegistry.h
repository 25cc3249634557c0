#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mac {

inline constexpr const char* UTTagClassFilenameExtension = "public.filename-extension";

// One uniform type as Launch Services knows it.
struct UTTypeDeclaration {
    std::string identifier;
    std::vector<std::string> conformsTo;  // the direct supertypes
    std::map<std::string, std::vector<std::string>> tags;  // by tag class; the first tag is preferred
    bool dynamic = false;  // made up for a tag no declaration claims
};

// The machine's type table: the system's declarations, then those of the installed bundles
// ("UTExportedTypeDeclarations", then "UTImportedTypeDeclarations" of each Info.plist, in registration
// order), where the first declaration of an identifier wins. A tag nobody declares gets a dynamic
// type "dyn.a...", which encodes the tag and its supertype and conforms to that supertype. Identifiers
// and file-name extensions compare without regard to case. Safe from any thread.
class UTTypeRegistry {
public:
    static std::shared_ptr<UTTypeRegistry> shared();

    // A declared type, or a dynamic one decoded from its identifier.
    std::optional<UTTypeDeclaration> declaration(const std::string& identifier) const;
    // The first declared type with the tag that conforms to `supertype` (any type when absent), else a
    // dynamic one conforming to `supertype` (public.data for an extension when absent). Absent for an
    // empty tag.
    std::optional<UTTypeDeclaration> typeForTag(const std::string& tagClass, const std::string& tag,
                                                const std::optional<std::string>& supertype) const;
    // Reflexive (for any identifier) and transitive over the declared supertypes.
    bool conforms(const std::string& identifier, const std::string& supertype) const;
    // The package test of folders: the name's extension is declared by a folder type that conforms
    // to com.apple.package (an application bundle, a plug-in, a rich-text document with pictures...).
    bool isPackageName(const std::string& folderName) const;

private:
    struct Table {
        std::vector<UTTypeDeclaration> types;
        std::map<std::string, std::size_t> byIdentifier;  // lower-case identifier to its first declaration
    };
    const Table& table() const;  // under mutex_
    bool conformsLocked(const Table& table, const std::string& identifier, const std::string& supertype, int depth) const;

    mutable std::mutex mutex_;
    mutable std::vector<std::string> bundles_;  // the registered bundles the table was built from
    mutable std::optional<Table> table_;
};

}  // namespace mac
