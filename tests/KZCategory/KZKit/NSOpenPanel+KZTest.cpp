/*
 * Checks the file panel helpers against a simulated panel service. Each scripted PanelAnswer is
 * queued before a call, and the service records every panel shown. Open panels are checked
 * modally, as a sheet on a window and without a window, for both the response and the chosen
 * paths, with filtering by allowed type and by the folder rule. The save panel must report a URL
 * whatever the response. SetUp writes real files so that the choices name existing paths.
 */
#include "KZKit/NSOpenPanel+KZ.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Sim/FilePanels.h"
#include "Testing/AppKitTest.h"

using namespace mac;
using sim::PanelAnswer;

namespace {

class FilePanelsKZTest : public mac::test::AppKitTest {
protected:
    void SetUp() override {
        AppKitTest::SetUp();
        // host() gives the on-disk place that backs a simulated path, so the panel finds these
        // files.
        std::filesystem::create_directories(host("/Users/Shared/Docs"));
        std::ofstream(host("/Users/Shared/Docs/notes.txt")) << "notes";
        std::ofstream(host("/Users/Shared/Docs/photo.png")) << "png";
    }
    // Queues the answer for the next panel shown; each panel call here is preceded by exactly one
    // queued answer.
    static void answer(PanelAnswer a) { sim::FilePanels::shared().pushAnswer(std::move(a)); }
    // Keeps "no URLs" (nullopt) apart from an empty list, a difference the confirm test depends
    // on.
    static std::optional<std::vector<std::string>> paths(const std::optional<std::vector<URL>>& urls) {
        if (!urls) return std::nullopt;
        std::vector<std::string> out;
        for (const auto& url : *urls) out.push_back(url.path());
        return out;
    }
};

TEST_F(FilePanelsKZTest, TheOpenPanelReportsTheChoiceOrNothing) {
    kz::OpenPanelSetup setup;
    setup.title = "Pick";
    setup.prompt = "Use";
    setup.directoryURL = URL::fileURL("/Users/Shared/Docs", true);
    setup.allowedFileTypes = std::vector<std::string>{"txt"};
    struct Case {
        PanelAnswer answer;
        NSModalResponse response;
        std::optional<std::vector<std::string>> chosen;
    };
    // Only txt files are allowed and folders cannot be chosen, so choosing the PNG or the folder
    // ends as Cancel with no URLs.
    const std::vector<Case> cases{
        {PanelAnswer::choose("/Users/Shared/Docs/notes.txt"), NSModalResponseOK, std::vector<std::string>{"/Users/Shared/Docs/notes.txt"}},
        {PanelAnswer::choose("/Users/Shared/Docs/photo.png"), NSModalResponseCancel, std::nullopt},  // a type the panel does not allow
        {PanelAnswer::choose("/Users/Shared/Docs"), NSModalResponseCancel, std::nullopt},            // folders cannot be chosen
        {PanelAnswer::cancel(), NSModalResponseCancel, std::nullopt},
    };
    auto window = makeWindow(CGRect::make(100, 100, 300, 200), NSWindowStyleMaskTitled);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.description());
        answer(c.answer);
        auto [response, urls] = kz::openPanel(setup);
        EXPECT_EQ(response, c.response);
        EXPECT_EQ(paths(urls), c.chosen);
        // Each answer is checked three times: modally, as a sheet on the window, and in the
        // closure form with no window.
        for (const auto& on : {window, std::shared_ptr<NSWindow>()}) {
            answer(c.answer);
            std::optional<std::pair<NSModalResponse, std::optional<std::vector<std::string>>>> heard;
            // The closure form returns the panel at once and calls back only after the main loop
            // runs.
            auto panel = kz::openPanel(on, setup, [&](NSModalResponse r, std::optional<std::vector<URL>> u) { heard = {r, paths(u)}; });
            EXPECT_TRUE(panel);
            EXPECT_FALSE(heard);
            runFor(0);
            ASSERT_TRUE(heard);
            EXPECT_EQ(heard->first, c.response);
            EXPECT_EQ(heard->second, c.chosen);
        }
    }
    // The first panel recorded is the first modal one, and it must carry the setup's title, prompt
    // and directory.
    auto shown = sim::FilePanels::shared().shownPanels();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().title, "Pick");
    EXPECT_EQ(shown.front().prompt, "Use");
    EXPECT_EQ(shown.front().directory, "/Users/Shared/Docs");
}

TEST_F(FilePanelsKZTest, AnOpenPanelConfirmedWithNothingChosenReportsNone) {
    kz::OpenPanelSetup setup;
    setup.directoryURL = URL::fileURL("/Users/Shared/Docs", true);
    answer(PanelAnswer::confirm());
    // Confirming with nothing chosen reports OK, but the modal form and the closure form report
    // the missing choice differently.
    auto [response, urls] = kz::openPanel(setup);
    EXPECT_EQ(response, NSModalResponseOK);
    EXPECT_EQ(paths(urls), std::vector<std::string>{}) << "the modal form: an empty list";
    answer(PanelAnswer::confirm());
    std::optional<std::pair<NSModalResponse, std::optional<std::vector<std::string>>>> heard;
    kz::openPanel(nullptr, setup, [&](NSModalResponse r, std::optional<std::vector<URL>> u) { heard = {r, paths(u)}; });
    runFor(0);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->first, NSModalResponseOK);
    EXPECT_EQ(heard->second, std::nullopt) << "the closure form: none";
}

TEST_F(FilePanelsKZTest, TheSavePanelReportsItsURLWhateverTheResponse) {
    kz::SavePanelSetup setup;
    setup.nameFieldLabel = "Save as:";
    setup.directoryURL = URL::fileURL("/Users/Shared/Docs", true);
    setup.nameFieldStringValue = "report.txt";
    struct Case {
        PanelAnswer answer;
        NSModalResponse response;
        std::string url;
    };
    // A valid choice gives the chosen path. Otherwise the URL is the setup directory plus the name
    // field, /Users/Shared/Docs + report.txt. Choosing in a missing directory or choosing a folder
    // ends as Cancel.
    const std::vector<Case> cases{
        {PanelAnswer::choose("/Users/Shared/Docs/new.txt"), NSModalResponseOK, "/Users/Shared/Docs/new.txt"},
        {PanelAnswer::cancel(), NSModalResponseCancel, "/Users/Shared/Docs/report.txt"},
        {PanelAnswer::confirm(), NSModalResponseOK, "/Users/Shared/Docs/report.txt"},
        {PanelAnswer::choose("/Users/Shared/Missing/new.txt"), NSModalResponseCancel, "/Users/Shared/Docs/report.txt"},
        {PanelAnswer::choose("/Users/Shared/Docs"), NSModalResponseCancel, "/Users/Shared/Docs/report.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.description());
        answer(c.answer);
        auto [response, url] = kz::savePanel(setup);
        EXPECT_EQ(response, c.response);
        // In all these cases the modal form returns a URL, even when cancelled.
        ASSERT_TRUE(url);
        EXPECT_EQ(url->path(), c.url);
        answer(c.answer);
        std::optional<std::pair<NSModalResponse, std::string>> heard;
        // A missing URL becomes an empty string, which no expected path equals, so it fails the
        // check.
        kz::savePanel(nullptr, setup, [&](NSModalResponse r, std::optional<URL> u) { heard = {r, u ? u->path() : ""}; });
        runFor(0);
        ASSERT_TRUE(heard);
        EXPECT_EQ(*heard, std::make_pair(c.response, c.url));
    }
}

}  // namespace
