#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppKit/NSButton.h"
#include "AppKit/NSEvent.h"
#include "AppKit/NSView.h"
#include "KZShortcut.h"
#include "KZShortcutConfig.h"

namespace kz {

// A control that records a global shortcut: a wide button shows the current one; a click starts
// recording, and the next acceptable key combination becomes the view's shortcut, of which the owner
// hears through `changedHandler` (and registers it, the view never does). While recording, the
// view's shortcut is paused in the shortcut manager, and keys that cannot serve as a global shortcut
// are refused with a beep and an error toast. Main thread only.
class KZShortcutView : public mac::NSView {
    MAC_OBJECT(KZShortcutView)
public:
    using ChangedHandler = std::function<void(const std::shared_ptr<KZShortcutView>& view, const std::shared_ptr<KZShortcut>& shortcut)>;

    static std::shared_ptr<KZShortcutView> make(const mac::CGRect& frame = mac::CGRectZero) { return makeView<KZShortcutView>(frame); }
    ~KZShortcutView() override;

    virtual std::shared_ptr<KZShortcut> shortcut() const { return shortcut_; }
    virtual void setShortcut(std::shared_ptr<KZShortcut> shortcut);
    virtual const ChangedHandler& changedHandler() const { return changedHandler_; }
    virtual void setChangedHandler(ChangedHandler handler) { changedHandler_ = std::move(handler); }
    // Display settings; none: the shortcut manager's.
    virtual std::shared_ptr<KZShortcutConfig> config() const { return config_; }
    virtual void setConfig(std::shared_ptr<KZShortcutConfig> config);

    // The key monitor (key-downs and modifier changes) and the two mouse-down monitors, then the
    // view's shortcut paused; removing them resumes every paused shortcut of the manager.
    virtual void addMonitors();
    virtual void removeMonitors();
    virtual void updateBtnsImage();
    virtual void updateBtnTitle();
    virtual void setShortcutButton(const std::string& title, const std::optional<std::string>& toolTip);
    // The delete icon's action: the shortcut goes (unregistered, the owner told), recording ends.
    virtual void clearShortcut();

    virtual std::shared_ptr<mac::NSButton> shortcutBtn();
    virtual std::shared_ptr<mac::NSButton> recoverBtn();
    virtual std::shared_ptr<mac::NSButton> clearBtn();
    virtual std::vector<mac::ObjectRef>& monitorArr() { return monitorArr_; }
    virtual bool recording() const { return recording_; }
    virtual void setRecording(bool recording) { recording_ = recording; }

    // The shortcut button's action toggles recording; the end-edit icon's ends it.
    void beginEdit(const std::shared_ptr<mac::NSObject>& sender);
    void recoverShortcut();
    void updateRecordingState();
    // The configuration in force: the view's own, else the manager's.
    std::shared_ptr<KZShortcutConfig> effectiveConfig() const;

    void layout() override;
    bool wantsUpdateLayer() const override { return true; }
    void updateLayer() override;

protected:
    KZShortcutView() = default;
    void initWithFrame(const mac::CGRect& frame) override;

private:
    // The key rules: the event to pass on, or none when it is consumed.
    mac::NSEventRef handleKeyEvent(const mac::NSEventRef& event);
    void handleMouseDown(const mac::NSEventRef& event);
    void stopRecording();
    void refuse(const std::string& key);
    std::shared_ptr<mac::NSButton> makeIconButton(const std::string& image, const std::string& toolTipKey, const mac::SEL& action);

    std::shared_ptr<KZShortcut> shortcut_;
    ChangedHandler changedHandler_;
    std::shared_ptr<KZShortcutConfig> config_;
    std::shared_ptr<mac::NSButton> shortcutBtn_;
    std::shared_ptr<mac::NSButton> recoverBtn_;
    std::shared_ptr<mac::NSButton> clearBtn_;
    std::vector<mac::ObjectRef> monitorArr_;
    bool recording_ = false;
};

}  // namespace kz
