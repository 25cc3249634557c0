#include "Foundation/NSUserDefaults.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Foundation/NSBundle.h"
#include "Foundation/PropertyList.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {

constexpr const char* kAppIdentifier = "cn.mirelon.ZorvoTool";
constexpr const char* kGroup = "H2RVT9NB5W.group.cn.mirelon.Zorvo";
constexpr const char* kGroupFile =
    "/Users/tester/Library/Group Containers/H2RVT9NB5W.group.cn.mirelon.Zorvo/Library/Preferences/"
    "H2RVT9NB5W.group.cn.mirelon.Zorvo.plist";

class NSUserDefaultsTest : public test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        runAsBundle(kAppIdentifier);
    }


    std::string preferences(const std::string& domain) const { return host("/Users/tester/Library/Preferences/" + domain + ".plist"); }

    static void writeBytes(const std::string& hostPath, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
        std::ofstream(hostPath, std::ios::binary | std::ios::trunc) << bytes;
    }

    static Dictionary fileContents(const std::string& hostPath) {
        auto read = PropertyList::readFile(hostPath);
        return read && read->isDictionary() ? *read->dictionary() : Dictionary{};
    }
};

TEST_F(NSUserDefaultsTest, StandardDefaultsKeepEveryPropertyListKindInTheApplicationsFile) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults, NSUserDefaults::standardUserDefaults());
    const Dictionary values{{"text", "Zorvo"},
                            {"integer", -7},
                            {"double", 2.25},
                            {"bool", true},
                            {"data", Data{0, 1, 254}},
                            {"date", Date{789.5}},
                            {"list", Array{1, "two", Array{}}},
                            {"dictionary", Dictionary{{"nested", Dictionary{{"a", 1}}}}}};
    for (const auto& [key, value] : values) defaults->setObject(value, key);
    EXPECT_TRUE(defaults->synchronize());

    EXPECT_EQ(fileContents(preferences(kAppIdentifier)), values);
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(key);
        EXPECT_EQ(defaults->objectForKey(key), value);
        EXPECT_EQ(defaults->objectForKey(key).kind(), value.kind());
    }
}

TEST_F(NSUserDefaultsTest, SuitesLiveWhereMacOSKeepsThem) {
    struct Case {
        std::string suite;
        std::string file;
    };
    const std::vector<Case> cases = {
        {kGroup, kGroupFile},
        {"group.cn.mirelon.Zorvo",
         "/Users/tester/Library/Group Containers/group.cn.mirelon.Zorvo/Library/Preferences/group.cn.mirelon.Zorvo.plist"},
        {"cn.mirelon.Zorvo", "/Users/tester/Library/Preferences/cn.mirelon.Zorvo.plist"},
        {"com.example.group.settings", "/Users/tester/Library/Preferences/com.example.group.settings.plist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suite);
        auto suite = NSUserDefaults::make(c.suite);
        ASSERT_TRUE(suite);
        suite->setInteger(3, "PreferencesSelectIndex");
        EXPECT_EQ(fileContents(host(c.file)), (Dictionary{{"PreferencesSelectIndex", 3}}));
    }
}

TEST_F(NSUserDefaultsTest, GroupSuiteReadsWhatTheSiblingApplicationWrote) {
    const Dictionary config{{"hotKey", Dictionary{{"keyCode", 48}, {"modifierFlags", 524288}}}, {"showTitle", true}};
    ASSERT_TRUE(PropertyList::writeFile(Dictionary{{"config", config}}, host(kGroupFile), PropertyList::Format::binary));

    auto suite = NSUserDefaults::make(kGroup);
    ASSERT_TRUE(suite);
    EXPECT_EQ(suite->dictionaryForKey("config"), config);
    suite->setInteger(2, "PreferencesSelectIndex");
    EXPECT_EQ(fileContents(host(kGroupFile)), (Dictionary{{"config", config}, {"PreferencesSelectIndex", 2}}));
    EXPECT_FALSE(std::filesystem::exists(preferences(kGroup)));
}

TEST_F(NSUserDefaultsTest, RefusesNamesThatCannotBeASuite) {
    for (const char* name : {"", "NSGlobalDomain", ".GlobalPreferences", kAppIdentifier, ".", "..", "../escape", "a/b"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(NSUserDefaults::make(name));
    }
    auto first = NSUserDefaults::make(kGroup);
    auto second = NSUserDefaults::make(kGroup);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
}

TEST_F(NSUserDefaultsTest, AbsentValuesRemoveKeys) {
    auto suite = NSUserDefaults::make(kGroup);
    suite->setObject("en", "AppleLanguages");
    suite->setURL(URL::make("https://example.com"), "link");
    suite->setBool(true, "kept");

    suite->setObject(Value(), "AppleLanguages");
    suite->setURL(std::nullopt, "link");
    EXPECT_TRUE(suite->objectForKey("AppleLanguages").isNull());
    EXPECT_FALSE(suite->URLForKey("link"));
    EXPECT_EQ(fileContents(host(kGroupFile)), (Dictionary{{"kept", true}}));

    suite->removeObject("kept");
    EXPECT_EQ(fileContents(host(kGroupFile)), Dictionary{});
}

TEST_F(NSUserDefaultsTest, ValuesAPropertyListCannotHoldAreNotStored) {
    auto suite = NSUserDefaults::make(kGroup);
    suite->setObject("before", "key");
    for (const Value& value : {Value(Array{1, Value()}), Value(*URL::make("https://example.com")), Value(NSObject::make()),
                               Value(Dictionary{{"inner", Value(NSObject::make())}})}) {
        SCOPED_TRACE(value.description());
        suite->setObject(value, "key");
        EXPECT_EQ(suite->objectForKey("key"), Value("before"));
    }
    EXPECT_EQ(fileContents(host(kGroupFile)), (Dictionary{{"key", "before"}}));
}

TEST_F(NSUserDefaultsTest, ReadsFallBackToTheGlobalDomain) {
    machine().setDarkMode(true);
    auto standard = NSUserDefaults::standardUserDefaults();
    auto suite = NSUserDefaults::make(kGroup);
    EXPECT_EQ(standard->stringForKey("AppleInterfaceStyle"), "Dark");
    EXPECT_EQ(suite->stringForKey("AppleInterfaceStyle"), "Dark");

    suite->setObject("Light", "AppleInterfaceStyle");
    EXPECT_EQ(suite->stringForKey("AppleInterfaceStyle"), "Light");
    suite->removeObject("AppleInterfaceStyle");
    EXPECT_EQ(suite->stringForKey("AppleInterfaceStyle"), "Dark");

    EXPECT_EQ(standard->persistentDomainForName(NSGlobalDomain), (Dictionary{{"AppleInterfaceStyle", "Dark"}}));
    EXPECT_EQ(standard->persistentDomainForName(kGroup), Dictionary{});
    EXPECT_FALSE(standard->persistentDomainForName("cn.mirelon.Nothing"));
}

TEST_F(NSUserDefaultsTest, AnotherProcessesWriteIsSeenByTheNextRead) {
    auto suite = NSUserDefaults::make(kGroup);
    suite->setObject(Dictionary{{"showTitle", false}}, "config");
    EXPECT_EQ(suite->dictionaryForKey("config"), (Dictionary{{"showTitle", false}}));

    // The preferences application replaces the file, as every writer of defaults does.
    ASSERT_TRUE(PropertyList::writeFile(Dictionary{{"config", Dictionary{{"showTitle", true}}}, {"theirs", 1}}, host(kGroupFile)));
    EXPECT_EQ(suite->dictionaryForKey("config"), (Dictionary{{"showTitle", true}}));

    // Our next write starts from their file, so their keys survive it.
    suite->setInteger(5, "PreferencesSelectIndex");
    EXPECT_EQ(fileContents(host(kGroupFile)),
              (Dictionary{{"config", Dictionary{{"showTitle", true}}}, {"theirs", 1}, {"PreferencesSelectIndex", 5}}));
    EXPECT_EQ(NSUserDefaults::make(kGroup)->integerForKey("theirs"), 1);
}

TEST_F(NSUserDefaultsTest, DamagedFilesReadAsEmptyAndAreReplacedOnlyByTheNextWrite) {
    std::string binary;
    {
        auto bytes = PropertyList::serialize(Dictionary{{"config", Dictionary{{"a", 1}}}, {"b", "text"}}, PropertyList::Format::binary);
        binary.assign(bytes->begin(), bytes->end());
    }
    struct Case {
        std::string name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"truncated binary", binary.substr(0, binary.size() / 2)},
        {"truncated xml", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>config</key><dict><key>a</key>"},
        {"garbage", std::string("\x00\xff\x13garbage", 10)},
        {"empty file", ""},
        {"not a dictionary", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(host(kGroupFile), c.bytes);
        auto suite = NSUserDefaults::make(kGroup);
        EXPECT_TRUE(suite->objectForKey("config").isNull());
        EXPECT_FALSE(suite->dictionaryForKey("config"));
        EXPECT_EQ(suite->integerForKey("b"), 0);
        EXPECT_FALSE(suite->persistentDomainForName(kGroup));
        suite->removeObject("config");
        EXPECT_TRUE(suite->synchronize());
        EXPECT_EQ(ReadHostFile(host(kGroupFile)), c.bytes);

        // The first write keeps the damaged file beside the new one, and says so.
        testing::internal::CaptureStderr();
        suite->setObject("v", "k");
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(fileContents(host(kGroupFile)), (Dictionary{{"k", "v"}}));
        EXPECT_EQ(suite->stringForKey("k"), "v");
        std::string aside = host(kGroupFile) + ".damaged";
        // Even an empty one: a program that truncated it may still be about to fill it.
        EXPECT_EQ(ReadHostFile(aside), c.bytes);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("the user-defaults file " + std::string(kGroupFile) + " could not be read; it is kept as " + kGroup +
                            ".plist.damaged beside the new one"),
                  std::string::npos)
            << said;
        std::filesystem::remove(aside);
    }
}

TEST_F(NSUserDefaultsTest, ADamagedFileKeptAsideIsNeverReplacedByTheNextOneToBeKept) {
    writeBytes(host(kGroupFile), "first damage");
    auto suite = NSUserDefaults::make(kGroup);
    suite->setInteger(1, "a");
    writeBytes(host(kGroupFile), "second damage");
    suite->setInteger(2, "b");
    EXPECT_EQ(ReadHostFile(host(kGroupFile) + ".damaged"), "first damage");
    EXPECT_EQ(ReadHostFile(host(kGroupFile) + ".damaged-2"), "second damage");
    EXPECT_EQ(fileContents(host(kGroupFile)), (Dictionary{{"b", 2}}));
}

TEST_F(NSUserDefaultsTest, TheDarkSettingKeepsADamagedGlobalFileAside) {
    // Used to replace the file at every launch: setting the machine's dark mode writes the global domain.
    const std::string global = host("/Users/tester/Library/Preferences/.GlobalPreferences.plist");
    writeBytes(global, "not a property list");
    testing::internal::CaptureStderr();
    machine().setDarkMode(true);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadHostFile(global + ".damaged"), "not a property list");
    EXPECT_EQ(fileContents(global), (Dictionary{{"AppleInterfaceStyle", "Dark"}}));
}

namespace {

// Another program that rewrites a domain file in place, through one descriptor, ignoring the lock:
// the file's inode stays the one it opened, whatever takes the file's name meanwhile.
class InPlaceWriter {
public:
    explicit InPlaceWriter(const std::string& hostPath) : path_(hostPath), fd_(::open(hostPath.c_str(), O_WRONLY | O_CLOEXEC)) {}
    ~InPlaceWriter() {
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    bool opened() const { return fd_ >= 0; }
    void write(const std::string& bytes) {
        EXPECT_EQ(::ftruncate(fd_, 0), 0);
        EXPECT_EQ(::pwrite(fd_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    }
    // Writes the bytes once the file has been read twice after this call (a write of ours looking
    // at it, twice for one reading), or put aside or replaced by one, whichever comes first.
    void finishOnceRead(std::string bytes) {
        int watch = inotify_init1(IN_CLOEXEC);
        std::string name = std::filesystem::path(path_).filename();
        inotify_add_watch(watch, std::filesystem::path(path_).parent_path().c_str(), IN_CLOSE_NOWRITE | IN_MOVED_FROM | IN_MOVED_TO);
        thread_ = std::thread([this, watch, name, bytes = std::move(bytes)] {
            int reads = 0;
            bool moved = false;
            alignas(inotify_event) char events[4096];
            pollfd ready{watch, POLLIN, 0};
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (reads < 2 && !moved && std::chrono::steady_clock::now() < until && poll(&ready, 1, 100) >= 0) {
                for (ssize_t n = (ready.revents & POLLIN) ? ::read(watch, events, sizeof events) : 0, at = 0; at < n;) {
                    auto* event = reinterpret_cast<inotify_event*>(events + at);
                    if (event->len && name == event->name) {
                        reads += (event->mask & IN_CLOSE_NOWRITE) != 0;
                        moved = moved || (event->mask & (IN_MOVED_FROM | IN_MOVED_TO)) != 0;
                    }
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
            ::close(watch);
            write(bytes);
        });
    }
    // Tears the file now, then rewrites it with ever other torn contents until `stop`.
    void keepTearing(const std::atomic<bool>& stop) {
        auto torn = [](int i) { return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>" + std::to_string(i); };
        write(torn(0));
        thread_ = std::thread([this, &stop, torn] {
            for (int i = 1; !stop; ++i) write(torn(i));
        });
    }

private:
    std::string path_;
    int fd_;
    std::thread thread_;
};

std::string binaryPlist(const Dictionary& values) {
    auto bytes = PropertyList::serialize(values, PropertyList::Format::binary);
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace

TEST_F(NSUserDefaultsTest, AWriteWaitsForAFileBeingRewrittenInPlaceAndKeepsItsKeys) {
    const Dictionary theirs{{"config", Dictionary{{"a", 1}}}, {"PreferencesSelectIndex", 2}};
    const std::string file = preferences(kAppIdentifier);
    writeBytes(file, binaryPlist(theirs));
    InPlaceWriter other(file);
    ASSERT_TRUE(other.opened());
    const std::string whole = binaryPlist(theirs);
    other.write(whole.substr(0, whole.size() / 2));  // caught half way
    other.finishOnceRead(whole);

    testing::internal::CaptureStderr();
    NSUserDefaults::standardUserDefaults()->setObject(Array{"en"}, "AppleLanguages");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    Dictionary expected = theirs;
    expected.set("AppleLanguages", Array{"en"});
    EXPECT_EQ(fileContents(file), expected);
    EXPECT_FALSE(std::filesystem::exists(file + ".damaged"));
}

TEST_F(NSUserDefaultsTest, AFileThatKeepsChangingIsKeptAsideWhereItsWriterStillReachesIt) {
    const std::string file = preferences(kAppIdentifier);
    writeBytes(file, binaryPlist(Dictionary{{"theirs", 1}}));
    std::atomic<bool> stop{false};
    InPlaceWriter other(file);
    ASSERT_TRUE(other.opened());
    other.keepTearing(stop);

    testing::internal::CaptureStderr();
    NSUserDefaults::standardUserDefaults()->setObject(Array{"en"}, "AppleLanguages");
    stop = true;
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fileContents(file), (Dictionary{{"AppleLanguages", Array{"en"}}}));
    EXPECT_TRUE(std::filesystem::exists(file + ".damaged"));
    // One line, whether it was still changing when the wait ended or had stopped (a writer kept
    // from running a while looks like one that stopped half way).
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(": the user-defaults file /Users/tester/Library/Preferences/cn.mirelon.ZorvoTool.plist "), std::string::npos) << said;
    EXPECT_NE(said.find("; it is kept as cn.mirelon.ZorvoTool.plist.damaged beside the new one\n"), std::string::npos) << said;
}

TEST_F(NSUserDefaultsTest, TwoProcessesWritingOneDomainKeepEachOthersKeys) {
    // Each process writes keys of its own, one at a time, at the same time as the other.
    constexpr int kKeys = 60;
    NSUserDefaults::make(kGroup)->setInteger(0, "start");
    std::vector<pid_t> writers;
    for (const char* prefix : {"first", "second"}) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            auto suite = NSUserDefaults::make(kGroup);
            for (int i = 0; i < kKeys; ++i) suite->setInteger(i, prefix + std::to_string(i));
            _exit(suite->synchronize() ? 0 : 1);
        }
        writers.push_back(pid);
    }
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Dictionary stored = fileContents(host(kGroupFile));
    EXPECT_EQ(stored.size(), 2u * kKeys + 1);
    for (const char* prefix : {"first", "second"})
        for (int i = 0; i < kKeys; ++i) EXPECT_EQ(stored[prefix + std::to_string(i)], Value(i)) << prefix << i;
}

TEST_F(NSUserDefaultsTest, TypedReadersConvertAsFoundationDoes) {
    struct Case {
        Value stored;
        std::optional<std::string> text;
        std::int64_t integer;
        double number;
        bool truth;
        Value::Kind container;  // the one kind of array, dictionary and data that reads back
    };
    const auto none = Value::Kind::null;
    const std::vector<Case> cases = {
        {"12", "12", 12, 12, true, none},
        {" 3.7", " 3.7", 3, 3.7, true, none},
        {"YES", "YES", 0, 0, true, none},
        {"true", "true", 0, 0, true, none},
        {"no", "no", 0, 0, false, none},
        {"0", "0", 0, 0, false, none},
        {42, "42", 42, 42, true, none},
        {2.5, "2.5", 2, 2.5, true, none},
        {false, "0", 0, 0, false, none},
        {Array{1, 2}, std::nullopt, 0, 0, false, Value::Kind::array},
        {Dictionary{{"a", 1}}, std::nullopt, 0, 0, false, Value::Kind::dictionary},
        {Data{1, 2}, std::nullopt, 0, 0, false, Value::Kind::data},
        {Date{100}, std::nullopt, 0, 0, false, none},
        {Value(), std::nullopt, 0, 0, false, none},
    };
    auto defaults = NSUserDefaults::standardUserDefaults();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.description());
        defaults->setObject(c.stored, "value");
        EXPECT_EQ(defaults->stringForKey("value"), c.text);
        EXPECT_EQ(defaults->integerForKey("value"), c.integer);
        EXPECT_DOUBLE_EQ(defaults->doubleForKey("value"), c.number);
        EXPECT_FLOAT_EQ(defaults->floatForKey("value"), static_cast<float>(c.number));
        EXPECT_EQ(defaults->boolForKey("value"), c.truth);
        EXPECT_EQ(defaults->arrayForKey("value").has_value(), c.container == Value::Kind::array);
        EXPECT_EQ(defaults->dictionaryForKey("value").has_value(), c.container == Value::Kind::dictionary);
        EXPECT_EQ(defaults->dataForKey("value").has_value(), c.container == Value::Kind::data);
        EXPECT_EQ(defaults->URLForKey("value").has_value(), c.stored.isString());
    }
    defaults->setFloat(0.1f, "float");
    EXPECT_EQ(defaults->floatForKey("float"), 0.1f);
}

TEST_F(NSUserDefaultsTest, URLsAreStoredInFoundationsFormsAndReadBack) {
    std::filesystem::create_directories(host("/Applications/Safari.app"));
    struct Case {
        URL url;
        Value::Kind storedKind;
        std::optional<std::string> storedText;
    };
    const std::vector<Case> cases = {
        {URL::fileURL("/Users/tester/Documents/report 1.pdf"), Value::Kind::text, "~/Documents/report 1.pdf"},
        {URL::fileURL("/Users/tester", true), Value::Kind::text, "~"},
        {URL::fileURL("/Applications/Safari.app", true), Value::Kind::text, "/Applications/Safari.app"},
        {*URL::make("https://example.com/app?id=1"), Value::Kind::data, std::nullopt},
    };
    auto defaults = NSUserDefaults::standardUserDefaults();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.absoluteString());
        defaults->setURL(c.url, "url");
        Value stored = defaults->objectForKey("url");
        EXPECT_EQ(stored.kind(), c.storedKind);
        if (c.storedText) {
            EXPECT_EQ(stored, Value(*c.storedText));
        }
        EXPECT_EQ(defaults->URLForKey("url"), c.url);
    }

    // A web URL is a keyed archive of an NSURL holding its text.
    auto archive = PropertyList::parse(*defaults->dataForKey("url"));
    ASSERT_TRUE(archive && archive->isDictionary());
    EXPECT_EQ((*archive->dictionary())["$archiver"], Value("NSKeyedArchiver"));
    const Array& objects = *(*archive->dictionary())["$objects"].array();
    EXPECT_NE(std::find(objects.begin(), objects.end(), Value("https://example.com/app?id=1")), objects.end());

    // Texts written by others read as file URLs; data that is no archive reads as nothing.
    defaults->setObject("~/Desktop", "url");
    EXPECT_EQ(defaults->URLForKey("url"), URL::fileURL("/Users/tester/Desktop"));
    defaults->setObject(Data{1, 2, 3}, "url");
    EXPECT_FALSE(defaults->URLForKey("url"));
    defaults->setObject("", "url");
    EXPECT_FALSE(defaults->URLForKey("url"));
}

TEST_F(NSUserDefaultsTest, AWriteThatMissesTheDiskStaysInMemoryUntilSynchronizeSucceeds) {
    auto suite = NSUserDefaults::make(kGroup);
    std::filesystem::create_directories(host(kGroupFile));  // a folder in the way of the file
    suite->setObject("kept", "key");
    EXPECT_EQ(suite->stringForKey("key"), "kept");
    EXPECT_FALSE(suite->synchronize());

    std::filesystem::remove(host(kGroupFile));
    EXPECT_TRUE(suite->synchronize());
    EXPECT_EQ(fileContents(host(kGroupFile)), (Dictionary{{"key", "kept"}}));
}

TEST_F(NSUserDefaultsTest, AResetMachineGetsStandardDefaultsOfItsOwnApplication) {
    auto before = NSUserDefaults::standardUserDefaults();
    machine().reset();
    machine().setRoot(rootFolder());
    machine().setConsoleUser("tester");
    runAsBundle("cn.mirelon.Other");

    auto after = NSUserDefaults::standardUserDefaults();
    EXPECT_NE(before, after);
    after->setBool(true, "seen");
    EXPECT_EQ(fileContents(preferences("cn.mirelon.Other")), (Dictionary{{"seen", true}}));
    EXPECT_FALSE(std::filesystem::exists(preferences(kAppIdentifier)));
}

}  // namespace
