#include "Foundation/URLBookmarks.h"

#include <filesystem>

#include "Sim/SecurityScope.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {
constexpr std::uint64_t kCreate = NSURLBookmarkCreationWithSecurityScope;
constexpr std::uint64_t kResolve = NSURLBookmarkResolutionWithSecurityScope | NSURLBookmarkResolutionWithoutUI;

class URLBookmarksTest : public test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        std::filesystem::create_directories(host("/Volumes/Backup/Photos"));
    }
    Data bookmark(const std::string& path, std::uint64_t options = kCreate) {
        std::shared_ptr<NSError> error;
        auto data = bookmarkData(URL::fileURLWithPath(path), options, {}, std::nullopt, &error);
        EXPECT_TRUE(data) << (error ? error->description() : "");
        return data.value_or(Data());
    }
    struct Resolved {
        std::optional<URL> url;
        bool stale = false;
        std::shared_ptr<NSError> error;
    };
    Resolved resolve(const Data& data, std::uint64_t options = kResolve) {
        Resolved r;
        r.stale = true;  // must be set either way
        r.url = URLByResolvingBookmarkData(data, options, std::nullopt, &r.stale, &r.error);
        return r;
    }
};
}  // namespace

TEST_F(URLBookmarksTest, ABookmarkFindsItsFolderAgainAndGrantsItsScope) {
    Data data = bookmark("/Volumes/Backup");
    EXPECT_NE(std::string(data.begin(), data.end()).find("book"), std::string::npos);
    EXPECT_FALSE(startAccessingSecurityScopedResource(URL::fileURLWithPath("/Volumes/Backup"))) << "never granted yet";

    auto fresh = resolve(data);
    ASSERT_TRUE(fresh.url);
    EXPECT_EQ(fresh.url->absoluteString(), "file:///Volumes/Backup/");
    EXPECT_FALSE(fresh.stale);
    EXPECT_TRUE(startAccessingSecurityScopedResource(*fresh.url));
    EXPECT_TRUE(sim::SecurityScope::shared().isReachable("/Volumes/Backup/Photos"));
    stopAccessingSecurityScopedResource(*fresh.url);
    EXPECT_FALSE(sim::SecurityScope::shared().isReachable("/Volumes/Backup/Photos"));

    sim::SecurityScope::shared().refuse("/Volumes/Backup");
    EXPECT_FALSE(startAccessingSecurityScopedResource(*fresh.url)) << "resolved, but no longer let in";
}

TEST_F(URLBookmarksTest, OnlyASecurityScopedBookmarkResolvedWithTheScopeGrantsAccess) {
    struct Case {
        const char* what;
        std::uint64_t create, resolve;
        bool granted;
    };
    const std::vector<Case> cases = {
        {"both with the scope", kCreate, kResolve, true},
        {"made without", 0, kResolve, false},
        {"resolved without", kCreate, NSURLBookmarkResolutionWithoutUI, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        machine().reset();
        machine().setRoot(rootFolder());
        auto resolved = resolve(bookmark("/Volumes/Backup", c.create), c.resolve);
        ASSERT_TRUE(resolved.url);
        EXPECT_EQ(startAccessingSecurityScopedResource(*resolved.url), c.granted);
    }
}

TEST_F(URLBookmarksTest, AMovedFolderResolvesStaleAtItsNewPlaceAndARemovedOneFails) {
    Data data = bookmark("/Volumes/Backup/Photos");
    std::filesystem::create_directories(host("/Volumes/Archive"));
    std::filesystem::rename(host("/Volumes/Backup/Photos"), host("/Volumes/Archive/Pictures"));
    auto moved = resolve(data);
    ASSERT_TRUE(moved.url) << moved.error->description();
    EXPECT_TRUE(moved.stale);
    EXPECT_EQ(moved.url->absoluteString(), "file:///Volumes/Archive/Pictures/");

    // Another folder in its place: found at the path, but not the folder it was.
    std::filesystem::create_directories(host("/Volumes/Backup/Photos"));
    std::filesystem::remove_all(host("/Volumes/Archive"));
    auto replaced = resolve(data);
    ASSERT_TRUE(replaced.url);
    EXPECT_TRUE(replaced.stale);
    EXPECT_EQ(replaced.url->absoluteString(), "file:///Volumes/Backup/Photos/");

    std::filesystem::remove_all(host("/Volumes/Backup"));
    auto gone = resolve(data);
    EXPECT_FALSE(gone.url);
    EXPECT_FALSE(gone.stale);
    ASSERT_TRUE(gone.error);
    EXPECT_EQ(gone.error->domain(), NSCocoaErrorDomain);
    EXPECT_EQ(gone.error->code(), NSFileNoSuchFileError);
    EXPECT_EQ(gone.error->description(), "Error Domain=NSCocoaErrorDomain Code=4 \"The file doesn\u2019t exist.\"");
}

TEST_F(URLBookmarksTest, DataThatIsNoBookmarkFailsAsCorrupt) {
    Data good = bookmark("/Volumes/Backup");
    std::vector<Data> garbage = {{}, {'b', 'o', 'o', 'k'}, {'x', 'o', 'o', 'k', 1, 2, 3}, Data(good.begin(), good.begin() + good.size() / 2)};
    Data wrongMagic = good;
    wrongMagic[0] = 'B';
    garbage.push_back(wrongMagic);
    for (const auto& data : garbage) {
        SCOPED_TRACE(data.size());
        auto resolved = resolve(data);
        EXPECT_FALSE(resolved.url);
        ASSERT_TRUE(resolved.error);
        EXPECT_EQ(resolved.error->code(), NSFileReadCorruptFileError);
    }
}

TEST_F(URLBookmarksTest, NothingToBookmarkIsAnError) {
    std::shared_ptr<NSError> error;
    EXPECT_FALSE(bookmarkData(URL::fileURLWithPath("/Volumes/Gone"), kCreate, {}, std::nullopt, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSFileReadNoSuchFileError);
    EXPECT_FALSE(bookmarkData(*URL::make("https://example.com/"), kCreate, {}, std::nullopt, &error));
    EXPECT_EQ(error->code(), NSFileReadUnsupportedSchemeError);
    EXPECT_FALSE(startAccessingSecurityScopedResource(*URL::make("https://example.com/")));
}
