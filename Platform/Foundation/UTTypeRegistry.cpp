#include "Foundation/UTTypeRegistry.h"

#include <algorithm>

#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/UnicodeText.h"
#include "ObjC/SharedInstance.h"
#include "Sim/Machine.h"

namespace mac {

namespace {

struct SystemType {
    const char* identifier;
    std::vector<std::string> conformsTo;
    std::vector<std::string> extensions;
};

// The system's own declarations: the base of the tree, folders and packages, and the common
// document formats.
const std::vector<SystemType>& systemTypes() {
    static const std::vector<SystemType> types{
        {"public.item", {}, {}},
        {"public.content", {"public.item"}, {}},
        {"public.composite-content", {"public.content"}, {}},
        {"public.data", {"public.item"}, {}},
        {"public.directory", {"public.item"}, {}},
        {"public.folder", {"public.directory"}, {}},
        {"public.volume", {"public.folder"}, {}},
        {"public.symlink", {"public.item"}, {}},
        {"public.executable", {"public.item"}, {}},
        {"public.unix-executable", {"public.data", "public.executable"}, {}},
        {"com.apple.package", {"public.directory"}, {}},
        {"com.apple.bundle", {"public.directory"}, {"bundle"}},
        {"com.apple.application", {"public.executable"}, {}},
        {"com.apple.application-bundle", {"com.apple.application", "com.apple.bundle", "com.apple.package"}, {"app"}},
        {"com.apple.framework", {"com.apple.bundle"}, {"framework"}},
        {"com.apple.plugin", {"com.apple.bundle", "com.apple.package"}, {"plugin"}},
        {"com.apple.kernel-extension", {"com.apple.bundle"}, {"kext"}},
        {"com.apple.rtfd", {"com.apple.package", "public.composite-content"}, {"rtfd"}},
        {"public.text", {"public.data", "public.content"}, {}},
        {"public.plain-text", {"public.text"}, {"txt", "text"}},
        {"public.utf8-plain-text", {"public.plain-text"}, {}},
        {"public.source-code", {"public.plain-text"}, {}},
        {"public.c-source", {"public.source-code"}, {"c"}},
        {"public.c-header", {"public.source-code"}, {"h"}},
        {"public.c-plus-plus-source", {"public.source-code"}, {"cpp", "cc", "cxx", "mm"}},
        {"public.swift-source", {"public.source-code"}, {"swift"}},
        {"public.script", {"public.source-code"}, {}},
        {"public.shell-script", {"public.script"}, {"sh", "command"}},
        {"public.python-script", {"public.script"}, {"py"}},
        {"com.apple.applescript.text", {"public.plain-text"}, {"applescript"}},
        {"com.apple.applescript.script", {"public.data"}, {"scpt"}},
        {"net.daringfireball.markdown", {"public.plain-text"}, {"md", "markdown"}},
        {"public.log", {"public.plain-text"}, {"log"}},
        {"public.html", {"public.text"}, {"html", "htm"}},
        {"public.xml", {"public.text"}, {"xml"}},
        {"public.json", {"public.text"}, {"json"}},
        {"public.rtf", {"public.text"}, {"rtf"}},
        {"public.delimited-values-text", {"public.text"}, {}},
        {"public.comma-separated-values-text", {"public.delimited-values-text"}, {"csv"}},
        {"com.apple.property-list", {"public.data"}, {"plist"}},
        {"com.apple.xml-property-list", {"public.xml", "com.apple.property-list"}, {}},
        {"com.apple.strings", {"public.data"}, {"strings"}},
        {"public.image", {"public.data", "public.content"}, {}},
        {"public.png", {"public.image"}, {"png"}},
        {"public.jpeg", {"public.image"}, {"jpeg", "jpg"}},
        {"com.compuserve.gif", {"public.image"}, {"gif"}},
        {"public.tiff", {"public.image"}, {"tiff", "tif"}},
        {"com.microsoft.bmp", {"public.image"}, {"bmp"}},
        {"public.heic", {"public.image"}, {"heic"}},
        {"com.apple.icns", {"public.image"}, {"icns"}},
        {"public.svg-image", {"public.image", "public.xml"}, {"svg"}},
        {"com.adobe.pdf", {"public.data", "public.composite-content"}, {"pdf"}},
        {"public.audiovisual-content", {"public.data", "public.content"}, {}},
        {"public.movie", {"public.audiovisual-content"}, {}},
        {"public.video", {"public.movie"}, {}},
        {"public.audio", {"public.audiovisual-content"}, {}},
        {"public.mpeg-4", {"public.movie"}, {"mp4"}},
        {"com.apple.quicktime-movie", {"public.movie"}, {"mov"}},
        {"public.mp3", {"public.audio"}, {"mp3"}},
        {"com.microsoft.waveform-audio", {"public.audio"}, {"wav"}},
        {"public.archive", {"public.data"}, {}},
        {"public.zip-archive", {"public.archive"}, {"zip"}},
        {"org.gnu.gnu-zip-archive", {"public.archive"}, {"gz"}},
        {"public.tar-archive", {"public.archive"}, {"tar"}},
        {"public.disk-image", {"public.data"}, {}},
        {"com.apple.disk-image-udif", {"public.disk-image"}, {"dmg"}},
    };
    return types;
}

// The short forms dynamic identifiers use for common keys and values.
const std::vector<std::pair<std::string, std::string>>& shortForms() {
    static const std::vector<std::pair<std::string, std::string>> forms{
        {"0", "UTTypeConformsTo"},
        {"1", UTTagClassFilenameExtension},
        {"2", "com.apple.ostype"},
        {"3", "public.mime-type"},
        {"4", "com.apple.nspboard-type"},
        {"5", "public.url-scheme"},
        {"6", "public.data"},
        {"7", "public.text"},
        {"8", "public.plain-text"},
        {"9", "public.utf16-plain-text"},
        {"A", "com.apple.traditional-mac-plain-text"},
        {"B", "public.image"},
        {"C", "public.video"},
        {"D", "public.audio"},
        {"E", "public.directory"},
        {"F", "public.folder"},
    };
    return forms;
}

constexpr const char* kDynamicPrefix = "dyn.a";
constexpr const char* kIdentifierAlphabet = "abcdefghkmnpqrstuvwxyz0123456789";

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == ':' || c == '=' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Keys and supertypes take their short form where they have one; tags are always written out.
std::string shortForm(const std::string& text) {
    for (const auto& [code, longForm] : shortForms())
        if (longForm == text) return code;
    return escaped(text);
}

std::string longForm(const std::string& text) {
    for (const auto& [code, form] : shortForms())
        if (code == text) return form;
    return text;
}

// "?0=<supertype>:<tag class>=<tag>", five bits to a character, most significant bit first.
std::string dynamicIdentifier(const std::string& tagClass, const std::string& tag, const std::string& supertype) {
    std::string payload = "?0=" + shortForm(supertype) + ":" + shortForm(tagClass) + "=" + escaped(tag);
    std::string out = kDynamicPrefix;
    unsigned bits = 0, count = 0;
    for (unsigned char byte : payload) {
        bits = (bits << 8) | byte;
        count += 8;
        while (count >= 5) {
            out += kIdentifierAlphabet[(bits >> (count - 5)) & 31];
            count -= 5;
        }
    }
    if (count > 0) out += kIdentifierAlphabet[(bits << (5 - count)) & 31];
    return out;
}

std::optional<UTTypeDeclaration> decodeDynamic(const std::string& identifier) {
    std::string lower = LowercaseString(identifier);
    if (lower.rfind(kDynamicPrefix, 0) != 0) return std::nullopt;
    std::string payload;
    unsigned bits = 0, count = 0;
    for (char c : lower.substr(std::char_traits<char>::length(kDynamicPrefix))) {
        const char* at = std::char_traits<char>::find(kIdentifierAlphabet, 32, c);
        if (!at) return std::nullopt;
        bits = (bits << 5) | static_cast<unsigned>(at - kIdentifierAlphabet);
        count += 5;
        if (count >= 8) {
            payload += static_cast<char>((bits >> (count - 8)) & 0xff);
            count -= 8;
        }
    }
    if (payload.empty() || payload.front() != '?') return std::nullopt;
    // Entries "key=value" split at unescaped ":" and "=".
    std::vector<std::pair<std::string, std::string>> entries;
    std::string key, value, *into = &key;
    auto finish = [&] {
        std::string name = longForm(key);
        entries.emplace_back(name, name == "UTTypeConformsTo" ? longForm(value) : value);
        key.clear();
        value.clear();
        into = &key;
    };
    for (std::size_t i = 1; i < payload.size(); ++i) {
        char c = payload[i];
        if (c == '\\' && i + 1 < payload.size()) {
            *into += payload[++i];
        } else if (c == '=' && into == &key) {
            into = &value;
        } else if (c == ':') {
            finish();
        } else {
            *into += c;
        }
    }
    finish();
    UTTypeDeclaration type{identifier, {}, {}, true};
    for (const auto& [name, text] : entries) {
        if (name == "UTTypeConformsTo") {
            type.conformsTo.push_back(text);
        } else if (!name.empty()) {
            type.tags[name].push_back(text);
        }
    }
    return type;
}

std::vector<std::string> texts(const Value& value) {
    if (const auto* text = value.string()) return {*text};
    std::vector<std::string> out;
    if (const auto* list = value.array())
        for (const auto& item : *list)
            if (const auto* text = item.string()) out.push_back(*text);
    return out;
}

std::vector<UTTypeDeclaration> bundleDeclarations(const std::string& bundlePath, const char* key) {
    std::vector<UTTypeDeclaration> out;
    auto bundle = NSBundle::make(bundlePath);
    auto info = bundle ? bundle->infoDictionary() : std::nullopt;
    if (!info) return out;
    const Value* list = info->find(key);
    if (!list || !list->array()) return out;
    for (const auto& entry : *list->array()) {
        const Dictionary* declaration = entry.dictionary();
        const Value* identifier = declaration ? declaration->find("UTTypeIdentifier") : nullptr;
        if (!identifier || !identifier->string() || identifier->string()->empty()) continue;
        UTTypeDeclaration type{*identifier->string(), texts((*declaration)["UTTypeConformsTo"]), {}, false};
        if (const auto* tags = (*declaration)["UTTypeTagSpecification"].dictionary())
            for (const auto& [tagClass, tagValues] : *tags) type.tags[tagClass] = texts(tagValues);
        out.push_back(std::move(type));
    }
    return out;
}

bool hasTag(const UTTypeDeclaration& type, const std::string& tagClass, const std::string& tag) {
    auto found = type.tags.find(tagClass);
    if (found == type.tags.end()) return false;
    return std::any_of(found->second.begin(), found->second.end(),
                       [&](const std::string& t) { return LowercaseString(t) == LowercaseString(tag); });
}

// Far deeper than any real tree; ends a cycle that bundles' declarations may form.
constexpr int kMaximumDepth = 32;

}  // namespace

std::shared_ptr<UTTypeRegistry> UTTypeRegistry::shared() {
    static const SharedInstance<UTTypeRegistry> instance([] { return std::make_shared<UTTypeRegistry>(); });
    return instance.get();
}

const UTTypeRegistry::Table& UTTypeRegistry::table() const {
    auto bundles = sim::Machine::shared().registeredBundles();
    if (table_ && bundles == bundles_) return *table_;
    Table table;
    for (const auto& system : systemTypes())
        table.types.push_back({system.identifier, system.conformsTo, {{UTTagClassFilenameExtension, system.extensions}}, false});
    for (const char* key : {"UTExportedTypeDeclarations", "UTImportedTypeDeclarations"})
        for (const auto& bundle : bundles)
            for (auto& type : bundleDeclarations(bundle, key)) table.types.push_back(std::move(type));
    for (std::size_t i = 0; i < table.types.size(); ++i) table.byIdentifier.emplace(LowercaseString(table.types[i].identifier), i);
    bundles_ = std::move(bundles);
    table_ = std::move(table);
    return *table_;
}

std::optional<UTTypeDeclaration> UTTypeRegistry::declaration(const std::string& identifier) const {
    std::lock_guard lock(mutex_);
    const Table& types = table();
    auto found = types.byIdentifier.find(LowercaseString(identifier));
    if (found != types.byIdentifier.end()) return types.types[found->second];
    return decodeDynamic(identifier);
}

std::optional<UTTypeDeclaration> UTTypeRegistry::typeForTag(const std::string& tagClass, const std::string& tag,
                                                            const std::optional<std::string>& supertype) const {
    if (tag.empty()) return std::nullopt;
    {
        std::lock_guard lock(mutex_);
        const Table& types = table();
        for (const auto& type : types.types)
            if (hasTag(type, tagClass, tag) && (!supertype || conformsLocked(types, type.identifier, *supertype, 0))) return type;
    }
    std::string parent = supertype.value_or(tagClass == UTTagClassFilenameExtension || tagClass == "public.mime-type" ? "public.data" : "");
    return decodeDynamic(dynamicIdentifier(tagClass, tag, parent));
}

bool UTTypeRegistry::conforms(const std::string& identifier, const std::string& supertype) const {
    std::lock_guard lock(mutex_);
    return conformsLocked(table(), identifier, supertype, 0);
}

bool UTTypeRegistry::conformsLocked(const Table& types, const std::string& identifier, const std::string& supertype, int depth) const {
    if (depth > kMaximumDepth) return false;
    std::string lower = LowercaseString(identifier);
    if (lower == LowercaseString(supertype)) return true;
    std::optional<UTTypeDeclaration> type;
    if (auto found = types.byIdentifier.find(lower); found != types.byIdentifier.end()) {
        type = types.types[found->second];
    } else {
        type = decodeDynamic(identifier);
    }
    if (!type) return false;
    return std::any_of(type->conformsTo.begin(), type->conformsTo.end(),
                       [&](const std::string& parent) { return conformsLocked(types, parent, supertype, depth + 1); });
}

bool UTTypeRegistry::isPackageName(const std::string& folderName) const {
    std::string extension = pathExtension(folderName);
    if (extension.empty()) return false;
    std::lock_guard lock(mutex_);
    const Table& types = table();
    for (const auto& type : types.types)
        if (hasTag(type, UTTagClassFilenameExtension, extension) && conformsLocked(types, type.identifier, "public.directory", 0))
            return conformsLocked(types, type.identifier, "com.apple.package", 0);
    return false;
}

}  // namespace mac
