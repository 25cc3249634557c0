#pragma once

#include <memory>
#include <optional>
#include <string>

#include "AppKit/NSButton.h"
#include "AppKit/NSScrollView.h"
#include "AppKit/NSTextView.h"
#include "AppKit/NSViewController.h"
#include "AppKit/NSVisualEffectView.h"

namespace kz {

// The content of the new-version window: the store's release notes in a scrolling, read-only text
// above three buttons (skip this version, cancel, update). Views are made on first use.
class KZUpdateViewController : public mac::NSViewController {
    MAC_OBJECT(KZUpdateViewController)
public:
    static std::shared_ptr<KZUpdateViewController> make() { return alloc<KZUpdateViewController>(); }

    const std::optional<std::string>& info() const { return info_; }
    void setInfo(std::optional<std::string> info) { info_ = std::move(info); }
    const std::optional<std::string>& newVersion() const { return newVersion_; }
    void setNewVersion(std::optional<std::string> version) { newVersion_ = std::move(version); }
    bool showSkipButton() const { return showSkipButton_; }
    void setShowSkipButton(bool show) { showSkipButton_ = show; }

    // The buttons' actions.
    virtual void skip();
    virtual void cancel();
    virtual void update();

    std::shared_ptr<mac::NSVisualEffectView> effectView();
    std::shared_ptr<mac::NSScrollView> scrollView();
    std::shared_ptr<mac::NSTextView> infoView();
    std::shared_ptr<mac::NSButton> skipBtn();
    std::shared_ptr<mac::NSButton> cancelBtn();
    std::shared_ptr<mac::NSButton> updateBtn();

    void viewDidLoad() override;
    void viewDidLayout() override;
    // Puts the notes into the text view and fits the window to them.
    void refreshInfo();

protected:
    KZUpdateViewController() = default;

private:
    std::shared_ptr<mac::NSButton> makeButton(const std::string& key, const mac::SEL& action);

    std::optional<std::string> info_;
    std::optional<std::string> newVersion_;
    bool showSkipButton_ = true;
    std::shared_ptr<mac::NSVisualEffectView> effectView_;
    std::shared_ptr<mac::NSScrollView> scrollView_;
    std::shared_ptr<mac::NSTextView> infoView_;
    std::shared_ptr<mac::NSButton> skipBtn_;
    std::shared_ptr<mac::NSButton> cancelBtn_;
    std::shared_ptr<mac::NSButton> updateBtn_;
};

}  // namespace kz
