#include "KZKit/NSOpenPanel+KZ.h"

namespace kz {

using namespace mac;

namespace {
// The texts both kinds of panel take, each only when given.
template <class Setup>
void applyTexts(NSSavePanel& panel, const Setup& setup) {
    if (setup.title) panel.setTitle(*setup.title);
    if (setup.message) panel.setMessage(*setup.message);
    if (setup.prompt) panel.setPrompt(*setup.prompt);
}

// A sheet on the window when one is given, else begun without one.
void beginOn(NSSavePanel& panel, const std::shared_ptr<NSWindow>& window, std::function<void(NSModalResponse)> done) {
    if (window)
        panel.beginSheetModalForWindow(window, std::move(done));
    else
        panel.begin(std::move(done));
}

std::shared_ptr<NSOpenPanel> makeOpenPanel(const OpenPanelSetup& setup) {
    auto panel = NSOpenPanel::openPanel();
    applyTexts(*panel, setup);
    panel->setDirectoryURL(setup.directoryURL);
    panel->setCanChooseFiles(setup.canChooseFiles);
    panel->setCanChooseDirectories(setup.canChooseDirectories);
    panel->setAllowsMultipleSelection(setup.allowsMultipleSelection);
    panel->setCanCreateDirectories(setup.canCreateDirectories);
    panel->setAllowedFileTypes(setup.allowedFileTypes);
    panel->setAccessoryView(setup.accessoryView);
    panel->setIdentifier(setup.identifier);
    return panel;
}

std::shared_ptr<NSSavePanel> makeSavePanel(const SavePanelSetup& setup) {
    auto panel = NSSavePanel::savePanel();
    applyTexts(*panel, setup);
    if (setup.nameFieldLabel) panel->setNameFieldLabel(*setup.nameFieldLabel);
    panel->setNameFieldStringValue(setup.nameFieldStringValue);
    panel->setDirectoryURL(setup.directoryURL);
    panel->setCanCreateDirectories(setup.canCreateDirectories);
    panel->setCanSelectHiddenExtension(setup.canSelectHiddenExtension);
    panel->setExtensionHidden(setup.isExtensionHidden);
    panel->setShowsHiddenFiles(setup.showsHiddenFiles);
    panel->setAccessoryView(setup.accessoryView);
    panel->setIdentifier(setup.identifier);
    return panel;
}
}  // namespace

std::shared_ptr<NSOpenPanel> openPanel(const std::shared_ptr<NSWindow>& window, const OpenPanelSetup& setup, OpenPanelHandler handler) {
    auto panel = makeOpenPanel(setup);
    std::weak_ptr<NSOpenPanel> weak = panel;
    auto done = [weak, handler = std::move(handler)](NSModalResponse response) {
        auto shown = weak.lock();
        if (!handler) return;
        if (response == NSModalResponseOK && shown && !shown->urls().empty())
            handler(NSModalResponseOK, shown->urls());
        else
            handler(response, std::nullopt);
    };
    beginOn(*panel, window, std::move(done));
    return panel;
}

std::pair<NSModalResponse, std::optional<std::vector<URL>>> openPanel(const OpenPanelSetup& setup) {
    auto panel = makeOpenPanel(setup);
    NSModalResponse response = panel->runModal();
    if (response == NSModalResponseOK) return {NSModalResponseOK, panel->urls()};
    return {response, std::nullopt};
}

std::shared_ptr<NSSavePanel> savePanel(const std::shared_ptr<NSWindow>& window, const SavePanelSetup& setup, SavePanelHandler handler) {
    auto panel = makeSavePanel(setup);
    std::weak_ptr<NSSavePanel> weak = panel;
    auto done = [weak, handler = std::move(handler)](NSModalResponse response) {
        auto shown = weak.lock();
        if (handler) handler(response, shown ? shown->url() : std::nullopt);
    };
    beginOn(*panel, window, std::move(done));
    return panel;
}

std::pair<NSModalResponse, std::optional<URL>> savePanel(const SavePanelSetup& setup) {
    auto panel = makeSavePanel(setup);
    NSModalResponse response = panel->runModal();
    return {response, panel->url()};
}

}  // namespace kz
