#include "Foundation/NSUserDefaults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "Foundation/NSBundle.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSKeyedUnarchiver.h"
#include "Foundation/PropertyList.h"
#include "Foundation/PropertyListBounds.h"
#include "Foundation/Warning.h"
#include "ObjC/SharedInstance.h"
#include "Sim/Machine.h"

namespace fs = std::filesystem;

namespace mac {

MAC_OBJECT_IMPL(NSUserDefaults, NSObject)

namespace {

constexpr const char* kGlobalFileDomain = ".GlobalPreferences";
// Reads of a file that is being rewritten in place, before it counts as changing.
constexpr int kReadAttempts = 8;
// Before a write replaces a file that does not read as a whole property list: how long it may take
// to settle, how long it must stay the same to count as damaged rather than being written, and how
// often it is looked at meanwhile. A writer on a busy machine may pause longer than a tenth of a
// second between its writes: the quiet time leaves it room.
constexpr auto kSettleLimit = std::chrono::seconds(1);
constexpr auto kSettleQuiet = std::chrono::milliseconds(300);
constexpr auto kSettleLook = std::chrono::milliseconds(5);

// The application's own domain: the main bundle's identifier; a bare executable without one uses
// its own name, as it does on macOS.
std::string applicationDomain() {
    auto identifier = NSBundle::main()->bundleIdentifier();
    return identifier && !identifier->empty() ? *identifier : std::string(program_invocation_short_name);
}

// An app-group identifier as macOS forms them: "group.<name>", or "<team identifier>.<name>" with
// the ten upper-case letters and digits of a developer team. Those suites live in the group's
// container, shared by every application of the group.
bool isAppGroupIdentifier(const std::string& name) {
    if (name.rfind("group.", 0) == 0) return name.size() > 6;
    if (name.size() < 12 || name[10] != '.') return false;
    return std::all_of(name.begin(), name.begin() + 10, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// A domain name becomes a file name: it must not reach outside the preferences folder.
bool canNameDomainFile(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Host path of the property-list file holding a domain.
std::string domainFile(const std::string& domain) {
    return sim::Machine::shared().hostPath(NSUserDefaults::domainFilePath(domain));
}

// What identifies one version of a file: a write by anyone (atomic rename or in place) changes it.
struct FileStamp {
    dev_t device;
    ino_t inode;
    off_t size;
    std::int64_t modified;
    std::int64_t changed;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stampOf(const std::string& hostPath) {
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0) return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                     st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
}

// What this process knows of one domain file.
struct DomainFile {
    bool loaded = false;
    std::optional<FileStamp> stamp;  // of the file version the values came from or went to
    std::size_t contentsHash = 0;    // of its bytes, to see a rewrite that left the stamp as it was
    bool readable = false;           // the file held a dictionary (or we wrote one)
    bool changing = false;           // it was still changing when a write stopped waiting for it
    Dictionary values;               // the file's contents with the pending changes applied
    // Changes not yet on disk, in order: applied again to whatever the file holds when next read.
    std::vector<std::function<bool(Dictionary&)>> pending;
};

// An exclusive lock of one domain file, shared with every process of this platform: held while a
// write reads the newest contents, changes its keys and puts the file back. The lock lives in a file
// of its own beside the domain file, which each write replaces by another.
class DomainLock {
public:
    explicit DomainLock(const std::string& domainFile) {
        std::error_code ec;
        fs::create_directories(fs::path(domainFile).parent_path(), ec);
        fd_ = ::open((domainFile + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) return;
        // A neighbour that never lets go delays a write, then makes it wait for the next one.
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                held_ = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~DomainLock() {
        if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
    }
    DomainLock(const DomainLock&) = delete;
    DomainLock& operator=(const DomainLock&) = delete;

    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// A damaged domain file is not simply replaced: it is kept beside the new one, under the first free
// name of "<file>.damaged", "<file>.damaged-2", ...; nothing when none could be found or taken.
std::optional<std::string> keepDamaged(const std::string& file) {
    for (int n = 1; n < 100; ++n) {
        std::string aside = file + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
        std::error_code ec;
        if (fs::exists(fs::symlink_status(aside, ec))) continue;
        fs::rename(file, aside, ec);
        if (ec) return std::nullopt;
        return aside;
    }
    return std::nullopt;
}

// The domain files of this process, shared by every defaults object, so that two objects over one
// suite see each other's writes without waiting for the disk.
class Domains {
public:
    static std::shared_ptr<Domains> shared() {
        static const SharedInstance<Domains> instance([] { return std::make_shared<Domains>(); });
        return instance.get();
    }

    std::shared_ptr<NSUserDefaults> standard(const std::function<std::shared_ptr<NSUserDefaults>()>& make) {
        std::lock_guard lock(mutex_);
        if (!standard_) standard_ = make();
        return standard_;
    }

    Value value(const std::string& file, const std::string& key) {
        std::lock_guard lock(mutex_);
        return current(file).values[key];
    }

    std::optional<Dictionary> contents(const std::string& file) {
        std::lock_guard lock(mutex_);
        const DomainFile& d = current(file);
        if (!d.readable) return std::nullopt;
        return d.values;
    }

    // Applies a change to the newest contents of the file and writes them back, under the file's
    // lock, so that keys another process wrote meanwhile stay. `mutate` says whether it changed
    // anything, so that a damaged file is left alone until a value is really written.
    void change(const std::string& file, std::function<bool(Dictionary&)> mutate) {
        std::lock_guard lock(mutex_);
        DomainLock fileLock(file);
        DomainFile& d = files_[file];
        if (fileLock.held()) reload(file, d);
        if (!mutate(d.values)) return;
        d.pending.push_back(std::move(mutate));
        if (fileLock.held()) write(file, d);
    }

    bool save(const std::string& file) {
        std::lock_guard lock(mutex_);
        auto it = files_.find(file);
        if (it == files_.end() || it->second.pending.empty()) return true;
        DomainLock fileLock(file);
        if (!fileLock.held()) return false;
        reload(file, it->second);
        return write(file, it->second);
    }

private:
    // Reads the file into `d` and applies what is still pending on top.
    static void load(DomainFile& d, const std::optional<std::string>& bytes) {
        d.loaded = true;
        d.contentsHash = bytes ? std::hash<std::string>()(*bytes) : 0;
        auto read = bytes ? PropertyList::parse(*bytes) : std::nullopt;
        d.readable = read && read->isDictionary();
        d.values = d.readable ? std::move(*read->dictionary()) : Dictionary();
        for (const auto& change : d.pending) change(d.values);
    }

    // A program that rewrites the file in place, not through a rename, may change it while it is
    // read, and the bytes read would then join the start of one version to the end of another, which
    // may still parse. So bytes count only when a second read gives the same; a file that keeps
    // changing reads as none for now, and `settled` is false.
    static std::optional<std::string> bytesOf(const std::string& file, bool* settled = nullptr) {
        if (settled) *settled = true;
        std::error_code ec;
        auto size = fs::file_size(file, ec);
        if (ec || size > PropertyListBounds::kMaxBytes) return std::nullopt;
        auto bytes = ReadHostFile(file);
        for (int attempt = 0; bytes && attempt < kReadAttempts; ++attempt) {
            auto again = ReadHostFile(file);
            if (again == bytes) return bytes;
            bytes = std::move(again);
        }
        if (settled) *settled = !bytes;
        return std::nullopt;
    }

    // The file's contents as they are now, for a read: read again whenever the file changed since
    // we last saw it, or was changing when we last read it.
    DomainFile& current(const std::string& file) {
        DomainFile& d = files_[file];
        auto stamp = stampOf(file);
        if (d.loaded && stamp == d.stamp) return d;
        bool settled = true;
        load(d, stamp ? bytesOf(file, &settled) : std::nullopt);
        d.stamp = settled ? stamp : std::nullopt;
        if (!settled) d.loaded = false;
        return d;
    }

    // Whether the bytes are a whole property list holding a dictionary.
    static bool readsWhole(const std::optional<std::string>& bytes) {
        if (!bytes) return false;
        auto read = PropertyList::parse(*bytes);
        return read && read->isDictionary();
    }

    // Under the file's lock, before a write: the bytes themselves are compared, since a rewrite in
    // place within one tick of the file clock leaves the stamp as it was. A program that rewrites
    // the file in place and ignores the lock leaves it empty or half written for a moment, which
    // must not be taken for its contents: a file that does not read as a whole property list is
    // looked at again until it does, or until it has stayed the same a while (it is damaged), for a
    // bounded time; `d.changing` tells the last case from the one before.
    void reload(const std::string& file, DomainFile& d) {
        d.stamp = stampOf(file);
        d.changing = false;
        bool steady = true;
        auto bytes = d.stamp ? bytesOf(file, &steady) : std::nullopt;
        if (d.loaded && bytes && std::hash<std::string>()(*bytes) == d.contentsHash) return;
        const auto start = std::chrono::steady_clock::now();
        auto quietSince = start;
        while (d.stamp && !(steady && readsWhole(bytes))) {
            auto now = std::chrono::steady_clock::now();
            if (now - start >= kSettleLimit) {
                d.changing = true;
                break;
            }
            if (steady && now - quietSince >= kSettleQuiet) break;
            std::this_thread::sleep_for(kSettleLook);
            auto stamp = stampOf(file);
            if (stamp != d.stamp) quietSince = std::chrono::steady_clock::now();
            d.stamp = stamp;
            bytes = d.stamp ? bytesOf(file, &steady) : std::nullopt;
        }
        load(d, bytes);
    }

    bool write(const std::string& file, DomainFile& d) {
        auto bytes = PropertyList::serialize(Value(d.values), PropertyList::Format::binary);
        if (!bytes) return false;
        // A file that is not a whole property list, even an empty one (its writer may still fill
        // it through a descriptor it holds), not whatever else is in the way (a folder makes the
        // write fail).
        std::error_code ec;
        if (d.stamp && !d.readable && fs::is_regular_file(file, ec)) {
            auto aside = keepDamaged(file);
            if (!aside) return false;
            std::string macFile = sim::Machine::shared().macPath(file);
            Warn("the user-defaults file " + macFile + (d.changing ? " kept changing while it was read" : " could not be read") +
                 "; it is kept as " + fs::path(*aside).filename().string() + " beside the new one");
        }
        std::string contents(bytes->begin(), bytes->end());
        if (!WriteHostFileAtomically(file, contents)) return false;
        d.pending.clear();
        d.readable = true;
        d.stamp = stampOf(file);
        d.contentsHash = std::hash<std::string>()(contents);
        return true;
    }

    std::mutex mutex_;
    std::map<std::string, DomainFile> files_;
    std::shared_ptr<NSUserDefaults> standard_;
};

// The system's dark setting lands in the global domain, as on macOS: the machine only announces it.
const int kDarkSettingWriter = sim::Machine::shared().addSystemObserver(
    [](sim::Machine::SystemEvent event) {
        if (event != sim::Machine::SystemEvent::darkModeChanged) return;
        bool dark = sim::Machine::shared().darkMode();
        Domains::shared()->change(domainFile(NSGlobalDomain), [dark](Dictionary& values) {
            if (!dark) return values.erase("AppleInterfaceStyle");
            if (values["AppleInterfaceStyle"] == Value("Dark")) return false;
            values.set("AppleInterfaceStyle", "Dark");
            return true;
        });
    },
    true);

bool isPropertyListValue(const Value& value, std::size_t depth = 0) {
    if ((value.isArray() || value.isDictionary()) && depth >= Value::kMaxNestingDepth) return false;
    switch (value.kind()) {
        case Value::Kind::null:
        case Value::Kind::url:
        case Value::Kind::object: return false;
        case Value::Kind::array:
            return std::all_of(value.array()->begin(), value.array()->end(),
                               [depth](const Value& item) { return isPropertyListValue(item, depth + 1); });
        case Value::Kind::dictionary:
            return std::all_of(value.dictionary()->begin(), value.dictionary()->end(),
                               [depth](const Dictionary::Entry& entry) { return isPropertyListValue(entry.second, depth + 1); });
        default: return true;
    }
}

std::string abbreviatingWithTilde(const std::string& path) {
    std::string home = sim::Machine::shared().homeDirectory();
    if (home.empty() || home == "/") return path;
    if (path == home) return "~";
    if (path.size() > home.size() && path.compare(0, home.size(), home) == 0 && path[home.size()] == '/')
        return "~" + path.substr(home.size());
    return path;
}

// As Foundation reads a stored text as a URL: the file URL of that path, "~" expanded, a relative
// path taken from the working folder, a folder marked as one.
std::optional<URL> fileURLFromPath(std::string path) {
    auto& machine = sim::Machine::shared();
    if (path.empty()) return std::nullopt;
    if (path == "~" || path.rfind("~/", 0) == 0) path = machine.homeDirectory() + path.substr(1);
    if (path[0] != '/') {
        std::error_code ec;
        path = machine.macPath(std::filesystem::current_path(ec).string()) + "/" + path;
    }
    std::error_code ec;
    return URL::fileURL(path, std::filesystem::is_directory(machine.hostPath(path), ec));
}

// A URL that is not a file URL is stored as the keyed archive of an NSURL, as macOS stores it.
std::optional<Data> archiveURL(const URL& url) { return NSKeyedArchiver::archivedData(Value(url), true); }

std::optional<URL> unarchiveURL(const Data& bytes) {
    Value value = NSKeyedUnarchiver::unarchivedObject({&NSURLClass()}, bytes);
    if (auto url = value.url()) return *url;
    return std::nullopt;
}

}  // namespace

std::shared_ptr<NSUserDefaults> NSUserDefaults::standardUserDefaults() {
    return Domains::shared()->standard([] { return alloc<NSUserDefaults>(applicationDomain()); });
}

std::shared_ptr<NSUserDefaults> NSUserDefaults::make(const std::string& suiteName) {
    // The global domain under either of its names and the application's own domain are refused, as
    // macOS refuses them: a suite over them would only be a second, confusing door to them.
    if (!canNameDomainFile(suiteName) || suiteName == NSGlobalDomain || suiteName == kGlobalFileDomain ||
        suiteName == applicationDomain())
        return nullptr;
    return alloc<NSUserDefaults>(suiteName);
}

Value NSUserDefaults::objectForKey(const std::string& key) const {
    Value own = Domains::shared()->value(domainFile(domain_), key);
    if (!own.isNull()) return own;
    return Domains::shared()->value(domainFile(NSGlobalDomain), key);
}

void NSUserDefaults::setObject(const Value& value, const std::string& key) {
    if (value.isNull()) {
        removeObject(key);
        return;
    }
    if (!isPropertyListValue(value)) return;
    Domains::shared()->change(domainFile(domain_), [key, value](Dictionary& values) {
        values.set(key, value);
        return true;
    });
}

void NSUserDefaults::removeObject(const std::string& key) {
    Domains::shared()->change(domainFile(domain_), [key](Dictionary& values) { return values.erase(key); });
}

std::optional<std::string> NSUserDefaults::stringForKey(const std::string& key) const {
    Value value = objectForKey(key);
    if (const std::string* text = value.string()) return *text;
    if (value.isNumber()) return value.description();
    return std::nullopt;
}

std::optional<Array> NSUserDefaults::arrayForKey(const std::string& key) const {
    Value value = objectForKey(key);
    if (const Array* array = value.array()) return *array;
    return std::nullopt;
}

std::optional<Dictionary> NSUserDefaults::dictionaryForKey(const std::string& key) const {
    Value value = objectForKey(key);
    if (const Dictionary* dictionary = value.dictionary()) return *dictionary;
    return std::nullopt;
}

std::optional<Data> NSUserDefaults::dataForKey(const std::string& key) const {
    Value value = objectForKey(key);
    if (const Data* data = value.data()) return *data;
    return std::nullopt;
}

// Only numbers and texts convert; Value's lenient readings give 0 and false for every other kind.
std::int64_t NSUserDefaults::integerForKey(const std::string& key) const { return objectForKey(key).integerValue(); }

float NSUserDefaults::floatForKey(const std::string& key) const { return static_cast<float>(objectForKey(key).doubleValue()); }

double NSUserDefaults::doubleForKey(const std::string& key) const { return objectForKey(key).doubleValue(); }

bool NSUserDefaults::boolForKey(const std::string& key) const { return objectForKey(key).boolValue(); }

std::optional<URL> NSUserDefaults::URLForKey(const std::string& key) const {
    Value value = objectForKey(key);
    if (const std::string* path = value.string()) return fileURLFromPath(*path);
    if (const Data* data = value.data()) return unarchiveURL(*data);
    return std::nullopt;
}

void NSUserDefaults::setInteger(std::int64_t value, const std::string& key) { setObject(Value(value), key); }

void NSUserDefaults::setFloat(float value, const std::string& key) { setObject(Value(value), key); }

void NSUserDefaults::setDouble(double value, const std::string& key) { setObject(Value(value), key); }

void NSUserDefaults::setBool(bool value, const std::string& key) { setObject(Value(value), key); }

void NSUserDefaults::setURL(const std::optional<URL>& url, const std::string& key) {
    if (!url) {
        removeObject(key);
    } else if (url->isFileURL()) {
        setObject(abbreviatingWithTilde(url->path()), key);
    } else if (auto archive = archiveURL(*url)) {
        setObject(*archive, key);
    }
}

std::string NSUserDefaults::domainFilePath(const std::string& domain) {
    std::string home = sim::Machine::shared().homeDirectory();
    if (!home.empty() && home.back() == '/') home.pop_back();
    if (domain == NSGlobalDomain || domain == kGlobalFileDomain) return home + "/Library/Preferences/.GlobalPreferences.plist";
    if (isAppGroupIdentifier(domain)) return home + "/Library/Group Containers/" + domain + "/Library/Preferences/" + domain + ".plist";
    return home + "/Library/Preferences/" + domain + ".plist";
}

bool NSUserDefaults::synchronize() { return Domains::shared()->save(domainFile(domain_)); }

std::optional<Dictionary> NSUserDefaults::persistentDomainForName(const std::string& domainName) const {
    if (!canNameDomainFile(domainName)) return std::nullopt;
    return Domains::shared()->contents(domainFile(domainName));
}

void NSUserDefaults::setPersistentDomain(const Dictionary& domain, const std::string& domainName) {
    if (!canNameDomainFile(domainName)) return;
    Dictionary storable;
    for (const auto& [key, value] : domain)
        if (isPropertyListValue(value)) storable.set(key, value);
    Domains::shared()->change(domainFile(domainName), [&](Dictionary& values) {
        values = storable;
        return true;
    });
}

}  // namespace mac
