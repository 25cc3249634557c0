#include "UniformTypeIdentifiers/UTType.h"

#include "Foundation/UnicodeText.h"

namespace mac {

std::optional<UTType> UTType::make(const std::string& identifier) {
    auto declaration = UTTypeRegistry::shared()->declaration(identifier);
    if (!declaration) return std::nullopt;
    return UTType(std::move(*declaration));
}

std::optional<UTType> UTType::typeWithFilenameExtension(const std::string& filenameExtension, const UTType& supertype) {
    auto declaration = UTTypeRegistry::shared()->typeForTag(UTTagClassFilenameExtension, filenameExtension, supertype.identifier());
    if (!declaration) return std::nullopt;
    return UTType(std::move(*declaration));
}

std::optional<UTType> UTType::typeWithFilenameExtension(const std::string& filenameExtension) {
    return typeWithFilenameExtension(filenameExtension, data());
}

// The system's own types are always in the table.
UTType UTType::system(const char* identifier) { return UTType(*UTTypeRegistry::shared()->declaration(identifier)); }

UTType UTType::item() { return system("public.item"); }
UTType UTType::content() { return system("public.content"); }
UTType UTType::data() { return system("public.data"); }
UTType UTType::directory() { return system("public.directory"); }
UTType UTType::folder() { return system("public.folder"); }
UTType UTType::package() { return system("com.apple.package"); }
UTType UTType::bundle() { return system("com.apple.bundle"); }
UTType UTType::application() { return system("com.apple.application"); }
UTType UTType::applicationBundle() { return system("com.apple.application-bundle"); }
UTType UTType::text() { return system("public.text"); }
UTType UTType::plainText() { return system("public.plain-text"); }
UTType UTType::json() { return system("public.json"); }
UTType UTType::image() { return system("public.image"); }
UTType UTType::png() { return system("public.png"); }
UTType UTType::jpeg() { return system("public.jpeg"); }
UTType UTType::pdf() { return system("com.adobe.pdf"); }

std::optional<std::string> UTType::preferredFilenameExtension() const {
    auto tags = declaration_.tags.find(UTTagClassFilenameExtension);
    if (tags == declaration_.tags.end() || tags->second.empty()) return std::nullopt;
    return tags->second.front();
}

bool UTType::conformsToType(const UTType& type) const { return UTTypeRegistry::shared()->conforms(identifier(), type.identifier()); }

bool UTType::operator==(const UTType& other) const { return LowercaseString(identifier()) == LowercaseString(other.identifier()); }

}  // namespace mac
