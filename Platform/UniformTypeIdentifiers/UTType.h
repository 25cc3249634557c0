#pragma once

#include <optional>
#include <string>

#include "Foundation/UTTypeRegistry.h"

namespace mac {

// A uniform type (macOS 11 and later): a value over the machine's type table.
class UTType {
public:
    // A declared type, or the dynamic type a "dyn." identifier stands for; absent otherwise.
    static std::optional<UTType> make(const std::string& identifier);
    // The type declared for the file-name extension that conforms to `supertype`; when none is, a
    // dynamic type for the extension conforming to it. Absent for an empty extension.
    static std::optional<UTType> typeWithFilenameExtension(const std::string& filenameExtension, const UTType& supertype);
    static std::optional<UTType> typeWithFilenameExtension(const std::string& filenameExtension);

    static UTType item();
    static UTType content();
    static UTType data();
    static UTType directory();
    static UTType folder();
    static UTType package();
    static UTType bundle();
    static UTType application();
    static UTType applicationBundle();
    static UTType text();
    static UTType plainText();
    static UTType json();
    static UTType image();
    static UTType png();
    static UTType jpeg();
    static UTType pdf();

    const std::string& identifier() const { return declaration_.identifier; }
    std::optional<std::string> preferredFilenameExtension() const;
    bool isDynamic() const { return declaration_.dynamic; }
    bool isDeclared() const { return !declaration_.dynamic; }
    bool conformsToType(const UTType& type) const;

    bool operator==(const UTType& other) const;

private:
    explicit UTType(UTTypeDeclaration declaration) : declaration_(std::move(declaration)) {}
    static UTType system(const char* identifier);
    UTTypeDeclaration declaration_;
};

}  // namespace mac
