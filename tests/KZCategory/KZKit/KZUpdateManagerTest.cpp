#include "KZKit/KZUpdateManager.h"

#include "AppKit/NSAlert.h"
#include "AppKit/NSApplication.h"
#include "AppKit/NSWorkspace.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/PropertyList.h"
#include "Foundation/URLError.h"
#include "Foundation/URLSession.h"

#include <filesystem>
#include "Testing/HTTPSServer.h"
#include "Testing/HeapUsage.h"
#include "Testing/MachineTest.h"

using namespace mac;
using kz::KZUpdateManager;

namespace {

constexpr const char* kAppID = "5550102938";
constexpr const char* kPolicyURL = "https://policy.example.com/zorvo/policy.xml";

struct Offer {
    std::string version, notes;
    bool showSkipButton;
    bool operator==(const Offer&) const = default;
};

std::string lookupAnswer(const std::string& version, const std::optional<std::string>& notes = "Faster switching.") {
    std::string result = "{\"trackId\": 5550102938, \"version\": \"" + version + "\"";
    if (notes) result += ", \"releaseNotes\": \"" + *notes + "\"";
    return "{\"resultCount\": 1, \"results\": [" + result + "}]}";
}

std::string policy(const std::string& fields, const std::string& bundleId = "cn.mirelon.ZorvoTool") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Policy>\n  <BundleId>" + bundleId + "</BundleId>\n" + fields + "\n</Policy>\n";
}

class KZUpdateManagerTest : public test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_TRUE(server.started());
        server.routeOnMachine();
        useAppVersion("2.4.0");
        // The kit's texts: expiry texts carry the application's name.
        std::string tables = app_ + "/Contents/Frameworks/KZCategory.framework/Resources/en.lproj";
        std::filesystem::create_directories(host(tables));
        ASSERT_TRUE(PropertyList::writeFile(Dictionary{{"Expire Tips", "%@ has expired."}, {"OS Expire Tips", "%@ needs an update."}},
                                            host(tables + "/KZUpdateManager.strings")));
        KZUpdateManager::setUpdateWindowPresenter([this](const std::string& version, const std::string& notes, bool skip) {
            offers.push_back({version, notes, skip});
        });
        manager = KZUpdateManager::shared();
    }

    void configure(bool withPolicy = true, bool isSkipEnable = true) {
        manager->set(kAppID, withPolicy ? std::optional<std::string>(kPolicyURL) : std::nullopt, isSkipEnable);
    }

    void TearDown() override {
        KZUpdateManager::setUpdateWindowPresenter(nullptr);
        MachineTest::TearDown();
    }

    void useAppVersion(const std::optional<std::string>& version) {
        Dictionary info{{"CFBundleDisplayName", "Zorvo Tool"}};
        if (version) info.set("CFBundleShortVersionString", *version);
        app_ = runAsBundle("cn.mirelon.ZorvoTool", info);
    }

    // Runs until every request of the check has been answered and what it handed to the main
    // queue has run, request after request.
    void settle() {
        for (;;) {
            ASSERT_TRUE(runUntil([&] { return machine().network().idle(); }));
            std::size_t sent = machine().network().requests().size();
            runFor(0);
            if (machine().network().idle() && machine().network().requests().size() == sent) return;
        }
    }

    void check(bool background) {
        manager->checkForUpdates(background);
        settle();
    }

    std::vector<std::string> requestedURLs() {
        std::vector<std::string> urls;
        for (const auto& request : machine().network().requests()) urls.push_back(request.url);
        return urls;
    }

    std::string lookupURL() const {
        return std::string("https://itunes.apple.com/lookup?id=") + kAppID + "&country=us&entity=desktopSoftware";
    }

    test::HTTPSServer server{{"itunes.apple.com", "policy.example.com"}};
    std::shared_ptr<KZUpdateManager> manager;
    std::vector<Offer> offers;
    std::string app_;
};

}  // namespace

TEST_F(KZUpdateManagerTest, BuildsTheStoreAddressesFromTheIdentifier) {
    configure();
    EXPECT_EQ(manager->appStoreUrl(), "itms-apps://apps.apple.com/cn/app/id5550102938");
    EXPECT_EQ(manager->appUpdateUrl(), lookupURL());
    EXPECT_EQ(manager->appIntroduceUrl(), "https://apps.apple.com/cn/app/id5550102938");
    EXPECT_EQ(manager->forceUpdateUrl(), kPolicyURL);

    struct Case {
        const char* locale;
        const char* country;
    };
    for (const Case& c : {Case{"zh_CN", "cn"}, Case{"en_GB", "gb"}, Case{"en", ""}}) {
        SCOPED_TRACE(c.locale);
        NSUserDefaults::standardUserDefaults()->setObject(c.locale, "AppleLocale");
        manager->set(kAppID, std::nullopt, false);
        EXPECT_EQ(manager->appUpdateUrl(), std::string("https://itunes.apple.com/lookup?id=5550102938&country=") + c.country +
                                               "&entity=desktopSoftware");
        EXPECT_EQ(manager->appStoreUrl(), "itms-apps://apps.apple.com/cn/app/id5550102938");
    }

    manager->set("", std::nullopt, false);  // an empty identifier keeps the addresses
    EXPECT_EQ(manager->appStoreUrl(), "itms-apps://apps.apple.com/cn/app/id5550102938");
    manager->set("55501&entity=x", std::nullopt, false);  // not all digits: no address is made from it
    EXPECT_FALSE(manager->appStoreUrl());
    EXPECT_FALSE(manager->appUpdateUrl());
    EXPECT_FALSE(manager->appIntroduceUrl());
}

TEST_F(KZUpdateManagerTest, NothingIsRequestedWithoutAUsableIdentifier) {
    server.answer("/lookup", lookupAnswer("9.0"));
    check(false);  // never configured, as in the tool
    for (const char* id : {"", "id5550102938"}) {
        SCOPED_TRACE(id);
        manager->set(id, std::string(kPolicyURL), true);
        check(false);
    }
    EXPECT_TRUE(machine().network().requests().empty());
    EXPECT_TRUE(server.received().empty());
    EXPECT_TRUE(offers.empty());
    EXPECT_TRUE(machine().shownAlerts().empty());
}

TEST_F(KZUpdateManagerTest, ComparesVersionsNumerically) {
    configure(false);  // no policy: a newer version goes straight to the window
    struct Case {
        const char* app;
        const char* store;
        bool newer;
    };
    const Case cases[] = {
        {"1.9", "1.10", true}, {"1.10", "1.9", false}, {"2.0", "2.0.0", true}, {"2.4.0", "2.4.0", false}, {"2.4.0", "2.3.9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.app) + " against " + c.store);
        useAppVersion(c.app);
        server.answer("/lookup", lookupAnswer(c.store));
        offers.clear();
        auto alertsBefore = machine().shownAlerts().size();
        check(false);
        ASSERT_FALSE(requestedURLs().empty());
        EXPECT_EQ(requestedURLs().back(), lookupURL());
        if (c.newer) {
            EXPECT_EQ(offers, (std::vector<Offer>{{c.store, "Faster switching.", false}}));
            EXPECT_EQ(machine().shownAlerts().size(), alertsBefore);
        } else {
            EXPECT_TRUE(offers.empty());
            ASSERT_EQ(machine().shownAlerts().size(), alertsBefore + 1);
            auto alert = machine().shownAlerts().back();
            EXPECT_EQ(alert.messageText, "Kind tips");
            EXPECT_EQ(alert.informativeText, std::string(c.app) + " Latest version");
            EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Sure"}));
        }
    }
    EXPECT_EQ(machine().network().requests().size(), std::size(cases));  // never a policy request
}

TEST_F(KZUpdateManagerTest, ANewerVersionWithoutReleaseNotesIsStillOffered) {
    configure(false);
    server.answer("/lookup", lookupAnswer("2.5.0", std::nullopt));
    check(false);
    EXPECT_EQ(offers, (std::vector<Offer>{{"2.5.0", "", false}}));
}

TEST_F(KZUpdateManagerTest, LookupAnswersWithoutAnOffer) {
    struct Case {
        const char* name;
        std::string answer;
        bool userSeesLatest;  // a user check says nothing newer exists
        bool printed;         // a JSON syntax error is printed
    };
    configure();
    const Case cases[] = {
        {"no results counted", R"({"resultCount": 0, "results": [{"version": "9.0"}]})", true, false},
        {"an empty result list", R"({"resultCount": 1, "results": []})", true, false},
        {"a result that is no object", R"({"resultCount": 2, "results": [{"version": "9.0"}, 7]})", true, false},
        {"a version that is no text", R"({"resultCount": 1, "results": [{"version": 9}]})", true, false},
        {"a count that is no integer", R"({"resultCount": "1", "results": [{"version": "9.0"}]})", true, false},
        {"a top level that is no object", R"([{"version": "9.0"}])", false, false},
        {"invalid JSON", R"({"resultCount": 1, "results": [)", false, true},
    };
    for (bool background : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (background ? ", automatic" : ", by the user"));
            server.answer("/lookup", c.answer);
            auto alertsBefore = machine().shownAlerts().size();
            testing::internal::CaptureStdout();
            check(background);
            std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_EQ(printed.rfind("JSON parsing error: ", 0) == 0, c.printed) << printed;
            EXPECT_EQ(machine().shownAlerts().size(), alertsBefore + (c.userSeesLatest && !background ? 1 : 0));
        }
    }
    EXPECT_TRUE(offers.empty());
    for (const auto& url : requestedURLs()) EXPECT_EQ(url, lookupURL());  // the policy is never fetched
}

TEST_F(KZUpdateManagerTest, AnAnswerLargerThanALookupNeedsIsNotRead) {
    std::string emptyLists = "[";
    while (emptyLists.size() < 15'000'000) emptyLists += "[],";
    std::string manyValues = R"({"resultCount": 1, "results": [{"version": "9.0", "screenshotUrls": [)";
    for (int i = 0; i < 70000; ++i) manyValues += "0,";
    struct Case {
        const char* name;
        std::string answer, printed;
        std::size_t offers;
    };
    const Case cases[] = {
        // Some 5 million values: about 800 MB once built.
        {"15 MB of empty lists", emptyLists + "[]]", "JSON parsing error: larger than 1 MiB\n", 0},
        {"70,000 values in 0.2 MB", manyValues + "0]}]}", "JSON parsing error: more than 65536 values\n", 0},
        {"an offer with long notes", lookupAnswer("9.0", std::string(1000000, 'n')), "", 1},
    };
    configure(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.answer("/lookup", c.answer);
        testing::internal::CaptureStdout();
        std::size_t peak = test::PeakHeapBytesDuring([&] { check(false); });
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(offers.size(), c.offers);
        // The answer itself travels, in a copy or two; what it builds stays small.
        EXPECT_LT(peak, std::size_t{96} << 20) << "peak " << peak << " bytes above the start";
        offers.clear();
    }
    EXPECT_TRUE(machine().shownAlerts().empty()) << "an answer that is not read tells the user nothing";
}

TEST_F(KZUpdateManagerTest, AFailedLookupEndsTheCheckSilently) {
    configure();
    server.answer("/lookup", {500, "<html><body>Internal error</body></html>"});
    testing::internal::CaptureStdout();
    check(false);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("JSON parsing error: ", 0), 0u);

    server.answer("/lookup", {200, "", {}, true});  // no answer in time
    manager->checkForUpdates(false);
    ASSERT_TRUE(runUntil([&] { return server.received().size() == 2; }));
    runFor(URLSession::timeoutIntervalForRequest + 1);
    settle();
    EXPECT_EQ(machine().network().requests().back().errorCode, NSURLErrorTimedOut);

    machine().network().unroute("itunes.apple.com");
    check(false);
    EXPECT_EQ(machine().network().requests().back().errorCode, NSURLErrorCannotFindHost);
    EXPECT_FALSE(machine().network().requests().back().routed);

    EXPECT_TRUE(offers.empty());
    EXPECT_TRUE(machine().shownAlerts().empty());
    for (const auto& url : requestedURLs()) EXPECT_EQ(url, lookupURL());
}

TEST_F(KZUpdateManagerTest, TheSkippedVersionSilencesOnlyAutomaticChecks) {
    configure();
    server.answer("/lookup", lookupAnswer("2.5.0"));
    server.answer("/zorvo/policy.xml", policy(""));
    KZUpdateManager::setSkippedVersion("2.5.0");
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey("KZUpdateSkipVersion"), "2.5.0");
    check(true);
    EXPECT_TRUE(offers.empty());
    check(false);
    EXPECT_EQ(offers, (std::vector<Offer>{{"2.5.0", "Faster switching.", false}}));

    KZUpdateManager::setSkippedVersion(std::nullopt);
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey("KZUpdateSkipVersion"));
    check(true);
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[1], (Offer{"2.5.0", "Faster switching.", true}));  // automatic checks may offer to skip

    configure(true, false);
    check(true);
    ASSERT_EQ(offers.size(), 3u);
    EXPECT_FALSE(offers[2].showSkipButton);

    check(true);  // an automatic check with nothing newer stays silent
    server.answer("/lookup", lookupAnswer("2.4.0"));
    check(true);
    EXPECT_TRUE(machine().shownAlerts().empty());
}

namespace {
enum class Outcome { window, forced, expired, systemExpired };

struct PolicyCase {
    const char* name;
    int status;
    std::string document;
    Outcome outcome;
};

const char* alertText(Outcome outcome) {
    switch (outcome) {
        case Outcome::forced: return "Force Update Tips";
        case Outcome::expired: return "Zorvo Tool has expired.";
        case Outcome::systemExpired: return "Zorvo Tool needs an update.";
        case Outcome::window: break;
    }
    return "";
}
}  // namespace

class KZUpdatePolicyTest : public KZUpdateManagerTest {
protected:
    void SetUp() override {
        KZUpdateManagerTest::SetUp();
        configure();
        server.answer("/lookup", lookupAnswer("2.5.0"));
    }

    void expect(const PolicyCase& c) {
        SCOPED_TRACE(c.name);
        server.answer("/zorvo/policy.xml", {c.status, c.document});
        offers.clear();
        auto alertsBefore = machine().shownAlerts().size();
        machine().pushModalAnswer(1);  // "Quit", should an alert come
        check(false);
        ASSERT_FALSE(requestedURLs().empty());
        EXPECT_EQ(requestedURLs().back(), kPolicyURL);
        if (c.outcome == Outcome::window) {
            EXPECT_EQ(offers, (std::vector<Offer>{{"2.5.0", "Faster switching.", false}}));
            EXPECT_EQ(machine().shownAlerts().size(), alertsBefore);
            machine().takeModalAnswer();
        } else {
            EXPECT_TRUE(offers.empty());
            ASSERT_EQ(machine().shownAlerts().size(), alertsBefore + 1);
            EXPECT_EQ(machine().shownAlerts().back().informativeText, alertText(c.outcome));
        }
    }
};

TEST_F(KZUpdatePolicyTest, DecidesOnTheOffer) {
    const std::vector<PolicyCase> cases = {
        {"no policy fields", 200, policy(""), Outcome::window},
        {"forced", 200, policy("<ForceUpdateToTheLatest>true</ForceUpdateToTheLatest>"), Outcome::forced},
        {"forced, pretty-printed", 200, policy("<ForceUpdateToTheLatest>\n    1\n  </ForceUpdateToTheLatest>"), Outcome::forced},
        {"not forced, pretty-printed", 200, policy("<ForceUpdateToTheLatest>\n    false\n  </ForceUpdateToTheLatest>"), Outcome::window},
        {"forced for another application", 200, policy("<ForceUpdateToTheLatest>true</ForceUpdateToTheLatest>", "cn.other.App"),
         Outcome::window},
        {"forced, no bundle identifier", 200, "<Policy><ForceUpdateToTheLatest>true</ForceUpdateToTheLatest></Policy>", Outcome::window},
        {"padded bundle identifier", 200, policy("<MiniVersion>3.0</MiniVersion>", "\n    cn.mirelon.ZorvoTool\n  "), Outcome::forced},
        {"minimum version above this one", 200, policy("<MiniVersion>2.10</MiniVersion>"), Outcome::forced},
        {"minimum version equal to this one", 200, policy("<MiniVersion>2.4.0</MiniVersion>"), Outcome::window},
        {"minimum version shorter than this one", 200, policy("<MiniVersion>2.4</MiniVersion>"), Outcome::window},
        {"expired today", 200, policy("<ExpiredDate>2026-12-15</ExpiredDate>"), Outcome::expired},
        {"expires tomorrow", 200, policy("<ExpiredDate>2026-12-16</ExpiredDate>"), Outcome::window},
        {"an impossible date", 200, policy("<ExpiredDate>2026-02-30</ExpiredDate>"), Outcome::window},
        {"a date with a time", 200, policy("<ExpiredDate>2026-12-01 10:00</ExpiredDate>"), Outcome::window},
        {"an empty date", 200, policy("<ExpiredDate> </ExpiredDate>"), Outcome::window},
        {"system release passed", 200, policy("<ExpiredOSVersion>14.7</ExpiredOSVersion>"), Outcome::systemExpired},
        {"system release not reached", 200, policy("<ExpiredOSVersion>26.0</ExpiredOSVersion>"), Outcome::window},
        {"a document cut off", 200, "<Policy><BundleId>cn.mirelon.ZorvoTool</BundleId><ForceUpdateToTheLatest>1", Outcome::window},
        {"a 500 answer", 500, "<html><body>down</body></html>", Outcome::window},
        {"a missing document", 404, "", Outcome::window},
    };
    for (const auto& c : cases) expect(c);
}

TEST_F(KZUpdatePolicyTest, TheExpiryDayStartsAtMidnightInShanghai) {
    // 2026-12-15 20:00 UTC is already the 16th in Shanghai.
    runFor(11 * 3600);
    expect({"the 16th has begun in Shanghai", 200, policy("<ExpiredDate>2026-12-16</ExpiredDate>"), Outcome::expired});
    expect({"the 17th has not", 200, policy("<ExpiredDate>2026-12-17</ExpiredDate>"), Outcome::window});
}

TEST_F(KZUpdatePolicyTest, TheSystemReleaseItExpiresOnCountsFromItsFirstPatch) {
    machine().setOSVersion({15, 0, 0});
    expect({"15.0.0 is not older than 15.0", 200, policy("<ExpiredOSVersion>15.0</ExpiredOSVersion>"), Outcome::systemExpired});
}

TEST_F(KZUpdatePolicyTest, AnOlderSystemIsStillSupported) {
    machine().setOSVersion({14, 7, 1});
    expect({"14.7.1 is older than 15.0", 200, policy("<ExpiredOSVersion>15.0</ExpiredOSVersion>"), Outcome::window});
}

TEST_F(KZUpdatePolicyTest, AnUnreachablePolicyLeavesTheOffer) {
    server.answer("/zorvo/policy.xml", {200, "", {}, true});
    manager->checkForUpdates(false);
    ASSERT_TRUE(runUntil([&] { return server.received().size() == 2; }));
    runFor(URLSession::timeoutIntervalForRequest + 1);
    settle();
    EXPECT_EQ(machine().network().requests().back().errorCode, NSURLErrorTimedOut);
    EXPECT_EQ(offers.size(), 1u);

    machine().network().unroute("policy.example.com");
    check(false);
    EXPECT_EQ(machine().network().requests().back().errorCode, NSURLErrorCannotFindHost);
    EXPECT_EQ(offers.size(), 2u);
    EXPECT_TRUE(machine().shownAlerts().empty());
}

TEST_F(KZUpdatePolicyTest, EachCheckReadsOnlyItsOwnDocument) {
    machine().pushModalAnswer(1);
    server.answer("/zorvo/policy.xml", policy("<MiniVersion>3.0</MiniVersion><Name>Zorvo</Name>"));
    check(false);
    EXPECT_EQ(machine().shownAlerts().size(), 1u);
    server.answer("/zorvo/policy.xml", policy("<Name>Zorvo</Name>"));
    check(false);
    EXPECT_EQ(machine().shownAlerts().size(), 1u);
    EXPECT_EQ(offers.size(), 1u);
}

TEST_F(KZUpdatePolicyTest, BlockingAlertsEndTheApplicationAndOnlyTheFirstButtonOpensTheStore) {
    server.answer("/zorvo/policy.xml", policy("<ForceUpdateToTheLatest>true</ForceUpdateToTheLatest>"));
    machine().pushModalAnswer(0);
    check(false);
    ASSERT_FALSE(machine().shownAlerts().empty());
    auto alert = machine().shownAlerts().back();
    EXPECT_EQ(alert.style, NSAlertStyleWarning);
    EXPECT_EQ(alert.messageText, "Kind tips");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Click to update", "Quit"}));
    EXPECT_EQ(NSWorkspace::shared()->openedURLs(), (std::vector<URL>{*URL::make("itms-apps://apps.apple.com/cn/app/id5550102938")}));
    EXPECT_EQ(NSApplication::shared()->terminateCount(), 1);

    machine().pushModalAnswer(1);
    check(false);
    EXPECT_EQ(NSWorkspace::shared()->openedURLs().size(), 1u);
    EXPECT_EQ(NSApplication::shared()->terminateCount(), 2);

    server.answer("/zorvo/policy.xml", policy("<ExpiredDate>2020-01-01</ExpiredDate>"));
    machine().pushModalAnswer(0);
    check(false);
    ASSERT_EQ(machine().shownAlerts().size(), 3u) << "the two force-update alerts, then the expiry one";
    EXPECT_EQ(machine().shownAlerts().back().buttons, (std::vector<std::string>{"Click to download", "Quit"}));
    EXPECT_EQ(NSWorkspace::shared()->openedURLs().size(), 2u);

    manager->setAppStoreUrl("not a url");  // nothing to open, the application still ends
    machine().pushModalAnswer(0);
    check(false);
    EXPECT_EQ(NSWorkspace::shared()->openedURLs().size(), 2u);
    EXPECT_EQ(NSApplication::shared()->terminateCount(), 4);
}
