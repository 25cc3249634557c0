#include "KZFileAccess.h"

#include <string_view>
#include <unordered_set>

#include "AppKit/NSApplication.h"
#include "AppKit/NSButton.h"
#include "AppKit/NSColor.h"
#include "AppKit/NSTextField.h"
#include "Dispatch/DispatchQueue.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/ProcessInfo.h"
#include "Foundation/URLBookmarks.h"
#include "KZKit/KZResources.h"
#include "KZKit/PrintLine.h"
#include "OSLog/LogFormat.h"
#include "ObjC/SharedInstance.h"

namespace kz {

using namespace mac;

MAC_OBJECT_IMPL(KZFileAccess, NSObject, [](ObjCClass& c) {
    c.addMethod(KZFileAccess::authRootPathSelector, [](NSObject& self, const Value& sender) {
        static_cast<KZFileAccess&>(self).authRootPath(sender.object());
        return Value();
    });
})

namespace {
constexpr std::uint64_t kCreationOptions = NSURLBookmarkCreationWithSecurityScope;
constexpr std::uint64_t kResolutionOptions = NSURLBookmarkResolutionWithSecurityScope | NSURLBookmarkResolutionWithoutUI;
constexpr double kRootRequestDelay = 0.2;
// The root-folder accessory: the label's wrapping width, and the margins around the button.
constexpr double kAccessoryLabelWidth = 320, kAccessoryMargin = 20, kAccessorySpacing = 10, kAccessoryPadding = 30;

bool rootPathAuthAvailable() {
    const auto& info = ProcessInfo::processInfo();
    if (info.isOperatingSystemAtLeastVersion({15, 7, 0})) return false;
    if (info.isOperatingSystemAtLeastVersion({15, 0, 0})) return true;
    return !info.isOperatingSystemAtLeastVersion({14, 8, 0});
}

// The path itself when something exists there, else its nearest existing ancestor ("/" at worst).
std::string nearestExisting(std::string path) {
    auto files = NSFileManager::defaultManager();
    while (path.size() > 1 && !files->fileExistsAtPath(path)) {
        auto slash = path.rfind('/');
        path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
    return path;
}

// Where the panel may start when the whole disk cannot be authorised: a user's home folder, else
// the top-level folder ("/Volumes"), and "/Users" for the root itself.
std::string topLevelFolder(const std::string& path) {
    auto components = URL::fileURL(path).pathComponents();
    if (!components.empty() && components.front() == "/") components.erase(components.begin());
    if (components.empty()) return "/Users";
    if (components[0] == "Users" && components.size() >= 2) return "/Users/" + components[1];
    return "/" + components[0];
}

// The root-folder button with its explanation, laid out as the panel shows them: the container as
// high as the label plus 30, the button 20 from its leading edge and centred vertically, the label
// 10 after the button and centred on it.
std::shared_ptr<NSView> rootFolderAccessory(const std::string& buttonTitle, const std::string& message, const std::shared_ptr<NSObject>& target) {
    auto button = NSButton::buttonWithTitle(buttonTitle, target, KZFileAccess::authRootPathSelector);
    button->setBezelColor(NSColor::controlAccentColor());
    auto label = NSTextField::wrappingLabelWithString(message);
    CGSize labelSize = label->cell()->cellSizeForBounds(CGRect::make(0, 0, kAccessoryLabelWidth, 10000));
    label->setFrameSize({kAccessoryLabelWidth, labelSize.height});

    CGSize buttonSize = button->frame().size;
    double height = labelSize.height + kAccessoryPadding;
    double width = kAccessoryMargin + buttonSize.width + kAccessorySpacing + kAccessoryLabelWidth + kAccessoryMargin;
    auto container = NSView::make(CGRect::make(0, 0, width, height));
    button->setFrameOrigin({kAccessoryMargin, (height - buttonSize.height) / 2});
    label->setFrameOrigin({kAccessoryMargin + buttonSize.width + kAccessorySpacing, height / 2 - labelSize.height / 2});
    container->addSubview(button);
    container->addSubview(label);
    return container;
}
}  // namespace

std::shared_ptr<KZFileAccess> KZFileAccess::shared() {
    static const SharedInstance<KZFileAccess> instance([] { return alloc<KZFileAccess>(); });
    return instance.get();
}

KZFileAccess::KZFileAccess() : rootPathAuthIsAvailable_(rootPathAuthAvailable()) {}

std::string KZFileAccess::localizedString(const std::string& key) { return KitLocalizedString(key, "KZFileAccess"); }

const std::string& KZFileAccess::appName() {
    if (!appName_) {
        appName_ = "";
        auto bundle = NSBundle::main();
        auto localized = bundle ? bundle->localizedInfoDictionary() : std::nullopt;
        auto info = bundle ? bundle->infoDictionary() : std::nullopt;
        for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
            for (const auto& dictionary : {localized, info}) {
                if (!dictionary) continue;
                if (auto name = (*dictionary)[key].stringValue()) {
                    appName_ = *name;
                    return *appName_;
                }
            }
        }
    }
    return *appName_;
}

// The stored bookmarks, read once and written back once, whatever number of entries a pass over
// them changes. A lookup climbs from a folder to the root in time linear in its path: a folder's
// key is made only when some stored key has its length.
class KZFileAccess::Store {
public:
    // A missing or misshapen value reads as empty.
    Store() : entries_(NSUserDefaults::standardUserDefaults()->objectForKey(bookmarksKey).dictionaryValue().value_or(Dictionary())) {
        for (const auto& [key, value] : entries_)
            if (value.isData()) lengths_.insert(key.size());
    }

    // The stored entries as they were read.
    const Dictionary& entries() const { return entries_; }

    // The URL's own entry, else its nearest ancestor's, the root last.
    std::optional<Found> bookmarkData(const URL& url) const {
        std::optional<Found> found;
        auto holds = [&](const std::string& key) {
            if (const Data* data = dataFor(key)) found = Found{*data, key};
            return found.has_value();
        };
        if (url.path().size() > 1 && !holds(url.absoluteString())) {
            url.climbFolders([&](std::string_view before, std::string_view path, std::string_view after) {
                if (!lengths_.contains(before.size() + path.size() + after.size())) return false;
                return holds(std::string(before).append(path).append(after));
            });
        }
        if (!found) holds(URL::fileURL("/").absoluteString());
        return found;
    }

    void set(const std::string& key, const Data& data) {
        removed_.erase(key);
        added_.set(key, data);
        lengths_.insert(key.size());
        changed_ = true;
    }

    void remove(const std::string& key) {
        removed_.insert(key);
        added_.erase(key);
        changed_ = true;
    }

    // Writes the whole dictionary back and synchronises, when anything changed.
    void save() const {
        if (!changed_) return;
        Dictionary bookmarks;
        for (const auto& [key, value] : entries_)
            if (!removed_.contains(key)) bookmarks.set(key, value);
        for (const auto& [key, value] : added_) bookmarks.set(key, value);
        auto defaults = NSUserDefaults::standardUserDefaults();
        defaults->setObject(bookmarks, bookmarksKey);
        defaults->synchronize();
    }

private:
    const Data* dataFor(const std::string& key) const {
        if (const Value* value = added_.find(key)) return value->data();
        if (removed_.contains(key)) return nullptr;
        const Value* value = entries_.find(key);
        return value ? value->data() : nullptr;
    }

    Dictionary entries_;
    Dictionary added_;
    std::unordered_set<std::string> removed_;
    std::unordered_set<std::size_t> lengths_;  // of the keys that hold data
    bool changed_ = false;
};

bool KZFileAccess::saveBookmarkAndStartAccessing(const URL& url, bool tempAuth, Store& store) {
    std::shared_ptr<NSError> error;
    auto data = mac::bookmarkData(url, kCreationOptions, {}, std::nullopt, &error);
    if (!data) {
        PrintLine("Error saving bookmark data: " + (error ? error->description() : std::string()));
        return false;
    }
    if (!tempAuth) store.set(url.absoluteString(), *data);
    return startAccessingSecurityScopedResource(url);
}

bool KZFileAccess::saveBookmarkAndStartAccessing(const URL& url, bool tempAuth) {
    Store store;
    bool started = saveBookmarkAndStartAccessing(url, tempAuth, store);
    store.save();
    return started;
}

std::optional<bool> KZFileAccess::accessFromBookmark(const Found& found, Store& store) {
    bool stale = false;
    std::shared_ptr<NSError> error;
    auto resolved = URLByResolvingBookmarkData(found.data, kResolutionOptions, std::nullopt, &stale, &error);
    if (!resolved) {
        PrintLine("Error resolving bookmark data: " + (error ? error->description() : std::string()));
        store.remove(found.key);
        return std::nullopt;
    }
    if (stale) {
        // Renewed under the folder's new URL.
        store.remove(found.key);
        return saveBookmarkAndStartAccessing(*resolved, false, store);
    }
    return startAccessingSecurityScopedResource(*resolved);
}

bool KZFileAccess::accessFromNearestBookmark(const URL& url) {
    Store store;
    auto found = store.bookmarkData(url);
    bool started = found && accessFromBookmark(*found, store).value_or(false);
    store.save();
    return started;
}

bool KZFileAccess::loadAccess(const std::string& path) { return loadAccess(URL::fileURLWithPath(path)); }

bool KZFileAccess::loadAccess(const URL& url) {
    assertMainThread();
    return accessFromNearestBookmark(url);
}

void KZFileAccess::loadAllAccessPath() {
    assertMainThread();
    // One pass over what was stored at the start, each lookup seeing what the pass changed so far;
    // the store is written once at the end.
    Store store;
    for (const auto& [key, value] : store.entries()) {
        auto url = URL::make(key);
        if (!url) continue;  // not a URL: it stays stored
        if (auto found = store.bookmarkData(*url)) accessFromBookmark(*found, store);
    }
    store.save();
}

std::shared_ptr<KZFileAccessOpenPanelModel> KZFileAccess::makeOpenPanelModel(const URL& requested) {
    URL url = requested.standardized().resolvingSymlinksInPath();
    if (accessFromNearestBookmark(url)) return nullptr;

    std::string folder = nearestExisting(url.path());
    if (!rootPathAuthIsAvailable_) folder = topLevelFolder(folder);
    URL folderURL = URL::fileURLWithPath(folder);
    auto delegate = KZFileAccessOpenPanelDelegate::make(folderURL);

    auto panel = NSOpenPanel::openPanel();
    panel->setCanCreateDirectories(false);
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(true);
    panel->setAllowsMultipleSelection(false);
    panel->setPrompt(localizedString("File access prompt"));
    panel->setTitle(localizedString("File access title"));
    panel->setMessage(LogFormat(localizedString("File access message"), {appName()}));
    panel->setShowsHiddenFiles(false);
    panel->setExtensionHidden(false);
    panel->setDirectoryURL(folderURL);
    panel->setDelegate(delegate);
    return std::make_shared<KZFileAccessOpenPanelModel>(KZFileAccessOpenPanelModel{panel, delegate, nullptr, false});
}

bool KZFileAccess::requestAccess(const std::string& path, bool temp) { return requestAccess(URL::fileURLWithPath(path), temp); }

bool KZFileAccess::requestAccess(const URL& url, bool temp) {
    assertMainThread();
    auto model = makeOpenPanelModel(url);
    if (!model) return true;
    NSApplication::shared()->activate(true);
    if (model->openPanel->runModal() != NSModalResponseOK || !model->openPanel->url()) return false;
    return saveBookmarkAndStartAccessing(*model->openPanel->url(), temp);
}

void KZFileAccess::requestAccess(const std::string& path, bool temp, std::function<void(bool)> completion) {
    requestAccess(URL::fileURLWithPath(path), temp, std::move(completion));
}

void KZFileAccess::requestAccess(const URL& url, bool temp, std::function<void(bool)> completion) {
    assertMainThread();
    auto model = makeOpenPanelModel(url);
    if (!model) {
        if (completion) completion(true);
        return;
    }
    model->completionHandler = std::move(completion);
    model->tempAuth = temp;
    openPanelModel_ = model;
    if (rootPathAuthIsAvailable_ && model->delegate->url().path() != "/" && allowRootOption_) {
        model->openPanel->setAccessoryView(rootFolderAccessory(localizedString("Authorization root directory"),
                                                               LogFormat(localizedString("Authorization root directory message"), {appName()}),
                                                               self<KZFileAccess>()));
        model->openPanel->setAccessoryViewDisclosed(true);
    }
    NSApplication::shared()->activate(true);
    // Each panel ends with its own request: its own panel's choice, its own completion (none when
    // the root-folder button handed it on), so overlapping requests never answer for each other.
    // The panel keeps its request until then; the cycle ends with the panel.
    auto self = this->self<KZFileAccess>();
    model->openPanel->begin([self, model](NSModalResponse response) {
        auto handler = std::move(model->completionHandler);
        model->completionHandler = nullptr;
        auto chosen = model->openPanel->url();
        bool granted = response == NSModalResponseOK && chosen && self->saveBookmarkAndStartAccessing(*chosen, model->tempAuth);
        if (self->openPanelModel_ == model) self->openPanelModel_.reset();
        if (handler) handler(granted);
    });
}

void KZFileAccess::cancelAccess(const std::string& path) { cancelAccess(URL::fileURLWithPath(path)); }
void KZFileAccess::cancelAccess(const URL& url) {
    // Written back even when the folder had no entry of its own, as every change is.
    Store store;
    store.remove(url.absoluteString());
    store.save();
}

void KZFileAccess::cancelAllAccess() {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->removeObject(bookmarksKey);
    defaults->synchronize();
}

void KZFileAccess::authRootPath(const ObjectRef& sender) {
    assertMainThread();
    if (auto button = std::dynamic_pointer_cast<NSButton>(sender)) button->setEnabled(false);
    auto pending = openPanelModel_;
    // The pending request's completion moves on to the request for "/": closing its panel ends that
    // panel with no one to tell, and exactly one answer reaches the caller.
    std::function<void(bool)> completion;
    bool tempAuth = false;
    if (pending) {
        completion = std::move(pending->completionHandler);
        pending->completionHandler = nullptr;
        tempAuth = pending->tempAuth;
        pending->openPanel->close();
    }
    if (!completion) return;
    auto self = this->self<KZFileAccess>();
    DispatchQueue::main().asyncAfter(kRootRequestDelay, [self, tempAuth, completion = std::move(completion)]() mutable {
        self->requestAccess(URL::fileURL("/", true), tempAuth, std::move(completion));
    });
}

}  // namespace kz
