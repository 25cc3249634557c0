#include "Foundation/UTTypeRegistry.h"

#include <gtest/gtest.h>

#include "Foundation/MachineBundles.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {

class UTTypeRegistryTest : public test::MachineTest {
protected:
    std::shared_ptr<UTTypeRegistry> types() { return UTTypeRegistry::shared(); }

    std::string identifierFor(const std::string& extension, const std::optional<std::string>& supertype) {
        auto type = types()->typeForTag(UTTagClassFilenameExtension, extension, supertype);
        return type ? type->identifier : "(none)";
    }

    static Value declaration(const std::string& identifier, Value conformsTo, Value extensions) {
        return Value(Dictionary{{"UTTypeIdentifier", Value(identifier)},
                                {"UTTypeConformsTo", std::move(conformsTo)},
                                {"UTTypeTagSpecification", Value(Dictionary{{UTTagClassFilenameExtension, std::move(extensions)}})}});
    }
};

}  // namespace

TEST_F(UTTypeRegistryTest, TheSystemsTypesFormOneTree) {
    struct Case {
        const char* identifier;
        const char* supertype;
        bool conforms;
    };
    const std::vector<Case> cases{
        {"public.png", "public.image", true},
        {"public.png", "public.data", true},
        {"public.png", "public.item", true},
        {"public.png", "public.content", true},
        {"public.png", "public.text", false},
        {"public.json", "public.text", true},
        {"public.plain-text", "public.data", true},
        {"public.folder", "public.directory", true},
        {"public.folder", "public.data", false},
        {"com.apple.application-bundle", "com.apple.package", true},
        {"com.apple.application-bundle", "com.apple.application", true},
        {"com.apple.application-bundle", "public.directory", true},
        {"com.apple.application-bundle", "public.data", false},
        {"com.apple.framework", "com.apple.bundle", true},
        {"com.apple.framework", "com.apple.package", false},
        {"PUBLIC.PNG", "Public.Image", true},  // identifiers ignore case
        {"com.example.unknown", "public.data", false},
        {"com.example.unknown", "com.example.unknown", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.identifier) + " -> " + c.supertype);
        EXPECT_EQ(types()->conforms(c.identifier, c.supertype), c.conforms);
    }
}

TEST_F(UTTypeRegistryTest, ExtensionsFindTheirTypeUnderTheSupertypeAsked) {
    struct Case {
        const char* extension;
        std::optional<std::string> supertype;
        const char* identifier;
    };
    const std::vector<Case> cases{
        {"txt", "public.data", "public.plain-text"},
        {"TXT", "public.data", "public.plain-text"},
        {"jpg", "public.image", "public.jpeg"},
        {"app", "public.directory", "com.apple.application-bundle"},
        {"app", std::nullopt, "com.apple.application-bundle"},
        {"png", std::nullopt, "public.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(identifierFor(c.extension, c.supertype), c.identifier);
    }
    EXPECT_FALSE(types()->typeForTag(UTTagClassFilenameExtension, "", std::nullopt));
}

TEST_F(UTTypeRegistryTest, UnclaimedTagsGetDynamicTypes) {
    // An application bundle is no data: as data, "app" is as unknown as "zzz".
    for (const char* extension : {"zzz", "app"}) {
        SCOPED_TRACE(extension);
        auto type = types()->typeForTag(UTTagClassFilenameExtension, extension, "public.data");
        ASSERT_TRUE(type);
        EXPECT_TRUE(type->dynamic);
        // Extension tags conforming to data all begin alike: "?0=6:1=" encoded.
        EXPECT_EQ(type->identifier.rfind("dyn.ah62d4rv4ge8", 0), 0u) << type->identifier;
        EXPECT_TRUE(types()->conforms(type->identifier, "public.data"));
        EXPECT_TRUE(types()->conforms(type->identifier, "public.item"));
        EXPECT_FALSE(types()->conforms(type->identifier, "public.text"));
    }
    EXPECT_EQ(identifierFor("zzz", std::nullopt), identifierFor("zzz", "public.data"));
    EXPECT_NE(identifierFor("zzz", "public.data"), identifierFor("zzy", "public.data"));
    auto text = types()->typeForTag(UTTagClassFilenameExtension, "zzz", "public.text");
    EXPECT_TRUE(types()->conforms(text->identifier, "public.text"));

    // The identifier carries its tag and supertype: it reads back as the same type.
    for (const char* tag : {"zzz", "6", "a:b=c\\d", "é"}) {
        SCOPED_TRACE(tag);
        std::string identifier = identifierFor(tag, "public.folder");
        auto type = types()->declaration(identifier);
        ASSERT_TRUE(type);
        EXPECT_TRUE(type->dynamic);
        EXPECT_EQ(type->conformsTo, std::vector<std::string>{"public.folder"});
        EXPECT_EQ(type->tags.at(UTTagClassFilenameExtension), std::vector<std::string>{tag});
    }
    EXPECT_FALSE(types()->declaration("dyn.a!!"));
    EXPECT_FALSE(types()->declaration("com.example.unknown"));
}

TEST_F(UTTypeRegistryTest, InstalledBundlesDeclareTypes) {
    EXPECT_TRUE(types()->declaration("public.png"));  // the table is built before the bundles come
    sim::installBundle("/Applications/Sketcher.app",
                       Dictionary{{"UTExportedTypeDeclarations",
                                   Value(Array{declaration("com.example.sketch", Value(Array{Value("public.data"), Value("public.composite-content")}),
                                                           Value(Array{Value("sketch"), Value("SKT")})),
                                               declaration("com.example.board", Value("com.apple.package"), Value("board"))})},
                                  {"UTImportedTypeDeclarations",
                                   Value(Array{declaration("com.example.notes", Value("public.plain-text"), Value("note")),
                                               // Exported declarations come first: this one is not used.
                                               declaration("com.example.sketch", Value("public.image"), Value("sketch"))})}});
    // Another bundle's claim on a system type changes nothing; a cycle of declarations ends.
    sim::installBundle("/Applications/Odd.app",
                       Dictionary{{"UTExportedTypeDeclarations",
                                   Value(Array{declaration("public.png", Value("public.text"), Value("png")),
                                               declaration("com.example.a", Value("com.example.b"), Value(Array{})),
                                               declaration("com.example.b", Value("com.example.a"), Value(Array{})),
                                               Value("not a declaration"), Value(Dictionary{{"UTTypeConformsTo", Value("public.data")}})})}});

    EXPECT_EQ(identifierFor("sketch", "public.data"), "com.example.sketch");
    EXPECT_EQ(identifierFor("skt", "public.data"), "com.example.sketch");
    EXPECT_TRUE(types()->conforms("com.example.sketch", "public.content"));
    EXPECT_FALSE(types()->conforms("com.example.sketch", "public.image"));
    EXPECT_EQ(identifierFor("note", "public.text"), "com.example.notes");
    EXPECT_TRUE(types()->isPackageName("Plan.board"));
    EXPECT_FALSE(types()->conforms("public.png", "public.text"));
    EXPECT_FALSE(types()->conforms("com.example.a", "public.data"));
    EXPECT_TRUE(types()->conforms("com.example.a", "com.example.b"));
}

TEST_F(UTTypeRegistryTest, PackagesAreFoldersOfPackageTypes) {
    struct Case {
        const char* name;
        bool package;
    };
    const std::vector<Case> cases{
        {"Safari.app", true},      {"Old.APP", true},     {"Filter.plugin", true}, {"Letter.rtfd", true},
        {"AppKit.framework", false}, {"Folder", false},  {"photo.png", false},    {"x.zzz", false},
        {".app", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(types()->isPackageName(c.name), c.package);
    }
}
