/*
 * A shortcut recorder. Its button toggles recording; while recording, three event monitors feed
 * key-downs and modifier changes to handleKeyEvent and stop recording on a click elsewhere, and
 * the manager pauses the shown shortcut. handleKeyEvent runs a typed shortcut through the
 * manager's static checks in order: validity, use by the system, then Option support. It then
 * refuses the shortcut with a beep and a toast, asks for Accessibility, or takes it. The view
 * itself only unregisters: a cleared, deleted or replaced shortcut leaves the manager, and the new
 * one goes to changedHandler_. Titles, icon colours and fonts come from the view's own config,
 * else the manager's shared one.
 */
#include "KZShortcutView.h"

#include "AppKit/NSAttributedString.h"
#include "AppKit/NSBeep.h"
#include "AppKit/NSColor.h"
#include "AppKit/NSWindow.h"
#include "KZHud/KZHud.h"
#include "KZKit/KZResources.h"
#include "KZKit/KZSystemInfo.h"
#include "KZKit/OS.h"
#include "KZShortcutManager.h"

namespace kz {

using namespace mac;

namespace {
// Selector names, used both for the addMethod registrations below and as the buttons' actions, so
// each pair must stay equal.
constexpr const char* kBeginEdit = "beginEdit:";
constexpr const char* kRecoverShortcut = "recoverShortcut";
constexpr const char* kClearShortcut = "clearShortcut";
constexpr const char* kComponent = "KZShortcutManager";
constexpr std::uint16_t kDelete = 51, kForwardDelete = 117, kEscape = 53, kQ = 12, kW = 13;
constexpr std::uint64_t kCommandOnly = NSEventModifierFlagCommand;
constexpr CGFloat kIconWidth = 12, kIconHeight = 15;
constexpr double kRefusalToastSeconds = 1.0;
}  // namespace

MAC_OBJECT_IMPL(KZShortcutView, NSView, [](ObjCClass& c) {
    c.addMethod(kBeginEdit, [](NSObject& self, const Value& sender) {
        static_cast<KZShortcutView&>(self).beginEdit(sender.object());
        return Value();
    });
    c.addMethod(kRecoverShortcut, [](NSObject& self, const Value&) {
        static_cast<KZShortcutView&>(self).recoverShortcut();
        return Value();
    });
    c.addMethod(kClearShortcut, [](NSObject& self, const Value&) {
        static_cast<KZShortcutView&>(self).clearShortcut();
        return Value();
    });
})

void KZShortcutView::initWithFrame(const CGRect& frame) {
    // The getters create the buttons lazily, so this is where all three are made and added.
    NSView::initWithFrame(frame);
    addSubview(shortcutBtn());
    addSubview(recoverBtn());
    addSubview(clearBtn());
}

// Only monitors of its own to remove: a view that never recorded resumes nobody's paused shortcuts.
KZShortcutView::~KZShortcutView() {
    // The qualified call is bound statically, so a subclass override is never reached from the
    // destructor.
    if (!monitorArr_.empty()) KZShortcutView::removeMonitors();
}

void KZShortcutView::setShortcut(std::shared_ptr<KZShortcut> shortcut) {
    shortcut_ = std::move(shortcut);
    // Marks the view for redrawing, so the title can follow the new shortcut.
    setNeedsDisplay(true);
}

void KZShortcutView::setConfig(std::shared_ptr<KZShortcutConfig> config) {
    config_ = std::move(config);
    setNeedsDisplay(true);
}

std::shared_ptr<KZShortcutConfig> KZShortcutView::effectiveConfig() const {
    // Falls back to the manager's config, which creates the shared manager on first use.
    return config_ ? config_ : KZShortcutManager::shared()->config();
}

std::shared_ptr<NSButton> KZShortcutView::shortcutBtn() {
    if (!shortcutBtn_) {
        shortcutBtn_ = NSButton::buttonWithTitle("", self<NSObject>(), kBeginEdit);
        // Created with an empty title; updateBtnTitle fills it in.
        shortcutBtn_->setState(NSControlStateValueOff);
    }
    return shortcutBtn_;
}

std::shared_ptr<NSButton> KZShortcutView::makeIconButton(const std::string& image, const std::string& toolTipKey, const SEL& action) {
    auto button = NSButton::buttonWithImage(KitImage(kComponent, image), self<NSObject>(), action);
    button->setBordered(false);
    button->setToolTip(KZShortcutManager::localizedString(toolTipKey));
    // Hidden until recording starts; updateRecordingState shows it.
    button->setHidden(true);
    return button;
}

std::shared_ptr<NSButton> KZShortcutView::recoverBtn() {
    if (!recoverBtn_) recoverBtn_ = makeIconButton("shortcut_recover_white_icon@2x.png", "End editing", kRecoverShortcut);
    return recoverBtn_;
}

std::shared_ptr<NSButton> KZShortcutView::clearBtn() {
    if (!clearBtn_) clearBtn_ = makeIconButton("shortcut_close_white_icon@2x.png", "Delete shortcut", kClearShortcut);
    return clearBtn_;
}

void KZShortcutView::beginEdit(const std::shared_ptr<NSObject>&) {
    // Toggles, so clicking the button again while recording ends recording.
    recording_ = !recording_;
    updateRecordingState();
}

void KZShortcutView::recoverShortcut() { stopRecording(); }

void KZShortcutView::stopRecording() {
    recording_ = false;
    updateRecordingState();
}

void KZShortcutView::clearShortcut() {
    if (shortcut_) {
        // Unregistered before the handler hears of it, and the handler gets nullptr.
        KZShortcutManager::shared()->unregister(shortcut_);
        setShortcut(nullptr);
        if (changedHandler_) changedHandler_(self<KZShortcutView>(), nullptr);
    }
    stopRecording();
}

void KZShortcutView::updateRecordingState() {
    // The title is updated first, because it depends on recording_.
    updateBtnTitle();
    shortcutBtn()->setState(recording_ ? NSControlStateValueOn : NSControlStateValueOff);
    clearBtn()->setHidden(!recording_);
    recoverBtn()->setHidden(!recording_);
    // Stopping passes nullptr, so the button gives up first-responder status.
    if (auto w = window()) w->makeFirstResponder(recording_ ? std::shared_ptr<NSResponder>(shortcutBtn()) : nullptr);
    // Runs on every change of recording_, so monitors exist exactly while recording.
    if (recording_)
        addMonitors();
    else
        removeMonitors();
}

void KZShortcutView::addMonitors() {
    std::weak_ptr<KZShortcutView> weak = self<KZShortcutView>();
    // A local monitor returns what handleKeyEvent returns: null swallows the event, and the event
    // itself lets it through. Once the view is gone, events pass unchanged.
    monitorArr().push_back(NSEvent::addLocalMonitorForEvents(NSEventMaskFromType(NSEventTypeKeyDown) | NSEventMaskFromType(NSEventTypeFlagsChanged),
                                                             [weak](const NSEventRef& event) {
                                                                 auto view = weak.lock();
                                                                 return view ? view->handleKeyEvent(event) : event;
                                                             }));
    monitorArr().push_back(NSEvent::addLocalMonitorForEvents(NSEventMaskFromType(NSEventTypeLeftMouseDown), [weak](const NSEventRef& event) {
        if (auto view = weak.lock()) view->handleMouseDown(event);
        return event;
    }));
    // Global monitors see only clicks in other applications, which always end recording.
    monitorArr().push_back(NSEvent::addGlobalMonitorForEvents(NSEventMaskFromType(NSEventTypeLeftMouseDown), [weak](const NSEventRef&) {
        if (auto view = weak.lock()) view->stopRecording();
    }));
    // The shortcut being edited is paused, so the manager does not queue its action when the user
    // presses it to record.
    if (shortcut_) KZShortcutManager::shared()->pauseMonitor(shortcut_);
}

void KZShortcutView::removeMonitors() {
    for (const auto& token : monitorArr_) NSEvent::removeMonitor(token);
    monitorArr_.clear();
    // Resumes every paused shortcut in the manager, not only this view's, and only when a shortcut
    // is shown.
    if (shortcut_) KZShortcutManager::shared()->continueMonitorAllShortcuts();
}

void KZShortcutView::handleMouseDown(const NSEventRef& event) {
    // A point of another window may lie where the view lies in its own.
    CGRect inWindow = convertRectToView(bounds(), nullptr);
    if (event->window() != window() || !inWindow.contains(event->locationInWindow())) stopRecording();
}

void KZShortcutView::refuse(const std::string& key) {
    NSBeep();
    // The error toast stays for kRefusalToastSeconds.
    KZHud::showError(KZShortcutManager::localizedString(key), window(), kRefusalToastSeconds, nullptr);
}

NSEventRef KZShortcutView::handleKeyEvent(const NSEventRef& event) {
    if (!recording_) return event;
    auto typed = KZShortcut::make(event->keyCode(), event->modifierFlags());
    std::uint64_t flags = typed->modifierFlags();
    std::uint16_t key = typed->keyCode();
    // The zero-flags case returns before anything else, so Delete and Escape reach their branches
    // only while a modifier is held; plain Delete or Escape just refreshes the title.
    if (flags == 0) {
        updateBtnTitle();
        return event;
    }
    if (key == kDelete || key == kForwardDelete) {
        if (shortcut_) {
            KZShortcutManager::shared()->unregister(shortcut_);
            setShortcut(nullptr);
            if (changedHandler_) changedHandler_(self<KZShortcutView>(), nullptr);
        }
        stopRecording();
        return nullptr;
    }
    if (key == kEscape) {
        stopRecording();
        return nullptr;
    }
    // Command-Q and Command-W end recording and keep their usual meaning.
    if ((key == kQ || key == kW) && flags == kCommandOnly) {
        stopRecording();
        return event;
    }
    // A modifier key alone: its glyphs show live.
    if (typed->keyCodeString().empty()) {
        setShortcutButton(typed->modifierFlagsString(), std::nullopt);
        return event;
    }
    // Refused without swallowing, so the keystroke still reaches the app; a shortcut the system
    // uses is swallowed instead.
    if (!KZShortcutManager::valid(*typed)) {
        refuse("Control keys are unavailable");
        return event;
    }
    if (KZShortcutManager::alreadyTakenBySystem(*typed)) {
        refuse("Shortcut has been registered by system");
        return nullptr;
    }
    // Recording stops before the modal alert, so the monitors are gone while it runs.
    if (!KZShortcutManager::validWithOptionModifier(*typed)) {
        stopRecording();
        KZShortcutManager::shared()->askForAccessibility();
        return nullptr;
    }
    // Typing the current shortcut again keeps its registration and does not call the handler.
    // Otherwise the old one is unregistered before the handler gets the new one.
    bool same = shortcut_ && shortcut_->isEqual(typed.get());
    if (shortcut_ && !same) KZShortcutManager::shared()->unregister(shortcut_);
    stopRecording();
    if (same) return nullptr;
    setShortcut(typed);
    if (changedHandler_) changedHandler_(self<KZShortcutView>(), typed);
    return nullptr;
}

void KZShortcutView::updateBtnsImage() {
    bool white = false;
    // Dark style uses white icons and light style black icons; system follows the app's current
    // theme.
    switch (effectiveConfig()->style()) {
        case KZShortcutStyle::dark: white = true; break;
        case KZShortcutStyle::light: white = false; break;
        case KZShortcutStyle::system: white = AppIsDarkTheme(); break;
    }
    const char* colour = white ? "white" : "black";
    recoverBtn()->setImage(KitImage(kComponent, std::string("shortcut_recover_") + colour + "_icon@2x.png"));
    clearBtn()->setImage(KitImage(kComponent, std::string("shortcut_close_") + colour + "_icon@2x.png"));
}

void KZShortcutView::updateBtnTitle() {
    auto config = effectiveConfig();
    // A shown shortcut reads as modifier glyphs plus key text, even while recording. Otherwise the
    // config's empty title for the current state is used.
    std::string text = shortcut_ ? shortcut_->modifierFlagsString() + shortcut_->keyCodeString()
                                 : (recording_ ? config->titleForEmptyAndEditing() : config->titleForEmpty());
    // While recording the tooltip repeats the title; otherwise it invites a click.
    setShortcutButton(text, recording_ ? text : KZShortcutManager::localizedString("Click to edit"));
}

void KZShortcutView::setShortcutButton(const std::string& title, const std::optional<std::string>& toolTip) {
    // The placeholder colour marks recording.
    auto colour = recording_ ? NSColor::placeholderTextColor() : NSColor::labelColor();
    shortcutBtn()->setAttributedTitle(NSAttributedString(title, effectiveConfig()->titleFont(), colour));
    // nullopt keeps the current tooltip, as the live modifier glyphs need.
    if (toolTip) shortcutBtn()->setToolTip(*toolTip);
}

void KZShortcutView::layout() {
    NSView::layout();
    CGFloat w = frame().size.width, h = frame().size.height;
    // Icons are right-aligned and vertically centred: clear spans w-15 to w-3 and recover spans
    // w-27 to w-15, so they touch. Example h = 24 gives y = (24 - 15) / 2 = 4.5.
    recoverBtn()->setFrame(CGRect::make(w - 27, (h - kIconHeight) / 2, kIconWidth, kIconHeight));
    clearBtn()->setFrame(CGRect::make(w - 15, (h - kIconHeight) / 2, kIconWidth, kIconHeight));
    auto button = shortcutBtn();
    // sizeToFit is used only for its height; the width is then set to the view's width.
    button->sizeToFit();
    CGFloat buttonHeight = button->frame().size.height;
    // Before macOS 26 a push button's bezel sits 6 points inside its frame on each side.
    if (OS::is26OrLater())
        button->setFrame(CGRect::make(0, (h - buttonHeight) / 2, w, buttonHeight));
    else
        button->setFrame(CGRect::make(-6, (h - buttonHeight) / 2, w + 12, buttonHeight));
}

void KZShortcutView::updateLayer() {
    NSView::updateLayer();
    // The icons and the title are redone on each layer update, so a change of the system theme is
    // picked up.
    updateBtnsImage();
    updateBtnTitle();
}

}  // namespace kz
