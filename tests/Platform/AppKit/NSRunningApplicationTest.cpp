/*
 * Tests NSRunningApplication as a view of processes on the simulated machine. Lookups by process
 * identifier return one shared object per process, whose properties and actions go to the machine;
 * once terminated, the object keeps its last values and refuses further actions. Further tests
 * cover terminate under each scripted outcome, the executable and icon taken from an installed
 * bundle or from the bare process, key-value observation delivered on the main thread, and how
 * currentApplication finds or checks in this process. addApp adds a process with the given
 * identifier, name and bundle path, and Recorder logs each observed change as text.
 */
#include "AppKit/NSRunningApplication.h"

#include <fstream>
#include <thread>

#include "AppKit/ApplicationIcon.h"
#include "AppKit/NSWorkspace.h"
#include "Dispatch/RunLoop.h"
#include "Testing/MachineTest.h"
#include "Testing/PNGWriter.h"

using namespace mac;

namespace {
// Records each change of a truth value as "key old -> new".
class Recorder : public NSObject {
    MAC_OBJECT(Recorder)
public:
    static std::shared_ptr<Recorder> make() { return alloc<Recorder>(); }
    void observeValueForKeyPath(const std::optional<std::string>& keyPath, const std::shared_ptr<NSObject>&, const Dictionary& change,
                                void*) override {
        // Every notification must arrive on the main thread, even when the change was made on
        // another thread.
        EXPECT_TRUE(RunLoop::isMainThread());
        // Only the truth value of old and new is shown, which suits the true/false keys observed
        // here.
        auto text = [](const Value& v) { return v.boolValue() ? std::string("true") : std::string("false"); };
        // A missing key path shows as an empty name in the log.
        changes.push_back(keyPath.value_or("") + " " + text(change[NSKeyValueChangeOldKey]) + " -> " + text(change[NSKeyValueChangeNewKey]));
    }
    std::vector<std::string> changes;

private:
    Recorder() = default;
};
}  // namespace

MAC_OBJECT_IMPL(Recorder, NSObject)

class NSRunningApplicationTest : public test::MachineTest {
protected:
    std::int32_t addApp(const std::string& id, const std::string& name, const std::string& path) {
        sim::Process p;
        p.bundleIdentifier = id;
        p.localizedName = name;
        p.bundlePath = path;
        return machine().addProcess(p);
    }
};

TEST_F(NSRunningApplicationTest, AnswersFromTheMachineWithOneObjectPerProcess) {
    auto pid = addApp("com.example.notes", "Notes", "/Applications/Notes.app");
    auto app = NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
    ASSERT_TRUE(app);
    // Compared as pointers, so a second lookup returns the same object.
    EXPECT_EQ(app, NSRunningApplication::runningApplicationWithProcessIdentifier(pid));
    EXPECT_EQ(app->bundleIdentifier(), "com.example.notes");
    EXPECT_EQ(app->localizedName(), "Notes");
    ASSERT_TRUE(app->bundleURL());
    EXPECT_EQ(app->bundleURL()->path(), "/Applications/Notes.app");
    EXPECT_EQ(app->activationPolicy(), NSApplicationActivationPolicyRegular);
    EXPECT_TRUE(app->isFinishedLaunching());
    EXPECT_FALSE(app->isActive());

    // Activation makes this the machine's frontmost process, and hide sets the process's hidden
    // flag, which isHidden then reads.
    EXPECT_TRUE(app->activate(NSApplicationActivateIgnoringOtherApps));
    EXPECT_TRUE(app->isActive());
    EXPECT_EQ(machine().frontmostProcess(), pid);
    EXPECT_TRUE(app->hide());
    EXPECT_TRUE(machine().process(pid)->hidden);
    EXPECT_TRUE(app->isHidden());

    // Empty strings come back as absent values, and an identifier with no process gives no object.
    auto bare = NSRunningApplication::runningApplicationWithProcessIdentifier(addApp("", "", ""));
    EXPECT_FALSE(bare->bundleIdentifier());
    EXPECT_FALSE(bare->bundleURL());
    EXPECT_FALSE(bare->localizedName());
    EXPECT_FALSE(NSRunningApplication::runningApplicationWithProcessIdentifier(99999));
}

TEST_F(NSRunningApplicationTest, AQuitApplicationKeepsWhatItWasAndRefusesEverything) {
    auto app = NSRunningApplication::runningApplicationWithProcessIdentifier(addApp("com.example.mail", "Mail", "/Applications/Mail.app"));
    // A successful terminate removes the process from the machine.
    ASSERT_TRUE(app->terminate());
    EXPECT_FALSE(machine().process(app->processIdentifier()));
    EXPECT_TRUE(app->isTerminated());
    // The name is still answered from what the object held before the quit.
    EXPECT_EQ(app->localizedName(), "Mail");
    // Every action now fails, and isActive stays false.
    EXPECT_FALSE(app->terminate());
    EXPECT_FALSE(app->activate(0));
    EXPECT_FALSE(app->hide());
    EXPECT_FALSE(app->isActive());
}

TEST_F(NSRunningApplicationTest, TerminateAnswersAsTheApplicationDoesAndForceTerminateEndsItAnyway) {
    using Outcome = sim::Process::TerminateOutcome;
    struct Case {
        const char* name;
        Outcome outcome;
        bool taken;        // terminate's answer
        bool stillRuns;    // after terminate
    };
    // For quits, terminate succeeds and the process ends. For refuses, it fails and the process
    // runs on. For asksAndStays, it reports success yet the process stays. forceTerminate returns
    // true only where a process remained, and after it the process is gone in every case.
    const std::vector<Case> cases = {
        {"quits", Outcome::quits, true, false},
        {"refuses", Outcome::refuses, false, true},
        {"asks and the user cancels", Outcome::asksAndStays, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Process p;
        p.localizedName = c.name;
        p.terminateOutcome = c.outcome;
        auto app = NSRunningApplication::runningApplicationWithProcessIdentifier(machine().addProcess(p));
        EXPECT_EQ(app->terminate(), c.taken);
        EXPECT_EQ(app->isTerminated(), !c.stillRuns);
        EXPECT_EQ(app->forceTerminate(), c.stillRuns);
        EXPECT_TRUE(app->isTerminated());
        EXPECT_FALSE(machine().process(app->processIdentifier()));
        // A second forceTerminate has nothing left to end.
        EXPECT_FALSE(app->forceTerminate());
    }
}

TEST_F(NSRunningApplicationTest, ExecutableComesFromTheBundleOrTheBareProcess) {
    // The installed Info dictionary names the binary through CFBundleExecutable.
    sim::installBundle("/Applications/Notes.app", Dictionary{{"CFBundleIdentifier", "com.example.notes"}, {"CFBundleExecutable", "NotesBin"}});
    auto notes = NSRunningApplication::runningApplicationWithProcessIdentifier(addApp("com.example.notes", "Notes", "/Applications/Notes.app"));
    ASSERT_TRUE(notes->executableURL());
    // The bundle path plus Contents/MacOS plus NotesBin gives the executable.
    EXPECT_EQ(notes->executableURL()->path(), "/Applications/Notes.app/Contents/MacOS/NotesBin");

    sim::Process tool;
    tool.localizedName = "tool";
    // Without a bundle, the process's own executable path is used.
    tool.executablePath = "/usr/local/bin/tool";
    auto bare = NSRunningApplication::runningApplicationWithProcessIdentifier(machine().addProcess(tool));
    ASSERT_TRUE(bare->executableURL());
    EXPECT_EQ(bare->executableURL()->path(), "/usr/local/bin/tool");
    // With neither a bundle nor an executable path there is no URL.
    EXPECT_FALSE(NSRunningApplication::runningApplicationWithProcessIdentifier(addApp("", "nothing", ""))->executableURL());
    // A bundle that is not on disk has no executable to name.
    EXPECT_FALSE(NSRunningApplication::runningApplicationWithProcessIdentifier(addApp("com.example.gone", "Gone", "/Applications/Gone.app"))
                     ->executableURL());
}

TEST_F(NSRunningApplicationTest, IconIsTheBundlesIconFileElseTheGenericApplicationIcon) {
    // A solid 64 × 64 colour written as the bundle's icon, so reading (200, 20, 30) proves that
    // icon was used.
    auto pixels = sim::Bitmap::make(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) pixels->row(y)[x] = sim::OpaquePixel(200, 20, 30);
    struct Case {
        const char* name;
        Dictionary info;
        const char* iconFile;  // written into Contents/Resources, or none
        bool own;
    };
    // own is true only when CFBundleIconFile names a readable PNG, with or without the extension.
    // A missing, damaged or oversized file, or no name at all even with Icon.png present, gives
    // the generic icon.
    const std::vector<Case> cases = {
        {"named with extension", Dictionary{{"CFBundleIconFile", "Icon.png"}}, "Icon.png", true},
        {"named without extension", Dictionary{{"CFBundleIconFile", "Icon"}}, "Icon.png", true},
        {"named but missing", Dictionary{{"CFBundleIconFile", "Missing"}}, nullptr, false},
        {"damaged", Dictionary{{"CFBundleIconFile", "Icon.icns"}}, "Icon.icns", false},
        {"none named", Dictionary{}, "Icon.png", false},
        {"more pixels than an image may have", Dictionary{{"CFBundleIconFile", "Huge.png"}}, "Huge.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own bundle folder, named after the case.
        std::string path = std::string("/Applications/") + c.name + ".app";
        sim::installBundle(path, c.info);
        if (c.iconFile) {
            std::string file = host(path + "/Contents/Resources/" + c.iconFile);
            if (std::string(c.iconFile) == "Huge.png") {
                test::PNGSpec huge;  // 4097 × 4096 grey pixels in a few kilobytes
                huge.width = 4097;
                huge.height = 4096;
                huge.colourType = 0;
                huge.rowsAlike = true;
                ASSERT_TRUE(test::WritePNG(huge, file));
            } else if (std::string(c.iconFile).ends_with(".png")) {
                ASSERT_TRUE(pixels->writePNGFile(file, 0, 0, 64, 64));
            } else {
                std::ofstream(file) << "not an icon";
            }
        }
        // The bundle is found through the bundle path alone, since the identifier is empty.
        auto app = NSRunningApplication::runningApplicationWithProcessIdentifier(addApp("", c.name, path));
        auto icon = app->icon();
        ASSERT_TRUE(icon && icon->isValid());
        // The generic icon is one shared object, so pointer equality shows a fallback.
        EXPECT_EQ(icon == GenericApplicationIcon(), !c.own);
        if (c.own) {
            // Without a proposed rect, the image still carries the bundle's own pixels.
            EXPECT_EQ(icon->CGImageForProposedRect(nullptr)->pixel(10, 10), (RGBA8{200, 20, 30, 255}));
        }
    }
    auto bare = NSRunningApplication::runningApplicationWithProcessIdentifier(addApp("", "bare", ""));
    EXPECT_EQ(bare->icon(), GenericApplicationIcon());
    // The generic icon is drawn, at two sizes, with its tile's colour in the middle of the edge.
    auto generic = GenericApplicationIcon();
    ASSERT_EQ(generic->representations().size(), 2u);
    // The 128-point rect takes the 256-pixel representation and the 16-point rect the 32-pixel
    // one, two pixels per point in both cases.
    EXPECT_EQ(generic->bestRepresentationForRect(CGRect::make(0, 0, 128, 128))->pixelsWide(), 256);
    EXPECT_EQ(generic->bestRepresentationForRect(CGRect::make(0, 0, 16, 16))->pixelsWide(), 32);
    auto big = generic->bestRepresentationForRect(CGRect::make(0, 0, 256, 256))->cgImage();
    // The corner lies outside the tile, so it is transparent.
    EXPECT_EQ(big->pixel(0, 0).a, 0);
    RGBA8 tile = big->pixel(24, 128);
    EXPECT_EQ(tile.a, 255);
    EXPECT_GT(tile.b, tile.r);
}

// Observers hear of the launch finishing, of hiding and of the quit on the main queue, with old
// and new values, however the change was made.
TEST_F(NSRunningApplicationTest, FinishedLaunchingHiddenAndTerminatedAreObservable) {
    sim::Process p;
    p.localizedName = "Slow";
    p.finishedLaunching = false;
    auto pid = machine().addProcess(p);
    auto app = NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
    auto watcher = Recorder::make();
    for (const char* key : {"finishedLaunching", "hidden", "terminated"})
        app->addObserver(watcher, key, NSKeyValueObservingOptionNew | NSKeyValueObservingOptionOld, nullptr);
    NSWorkspace::shared();

    // The change is made on another thread and joined. The property updates at once, but the
    // notification waits for the main queue.
    std::thread([&] { machine().setProcessFinishedLaunching(pid); }).join();
    EXPECT_TRUE(app->isFinishedLaunching());
    EXPECT_TRUE(watcher->changes.empty());  // nothing until the main queue runs
    runFor(0);
    // Setting a flag that is already true produces no entry.
    machine().setProcessFinishedLaunching(pid);  // no change, nothing announced
    app->hide();
    // activate unhides the application, which observers hear as hidden true -> false.
    app->activate(0);  // shows it again
    runFor(0);
    app->terminate();
    runFor(0);
    // Four entries in order (launch, hide, unhide and quit), each with its old and new value.
    EXPECT_EQ(watcher->changes, (std::vector<std::string>{"finishedLaunching false -> true", "hidden false -> true", "hidden true -> false",
                                                        "terminated false -> true"}));
    for (const char* key : {"finishedLaunching", "hidden", "terminated"}) app->removeObserver(watcher.get(), key);
}

TEST_F(NSRunningApplicationTest, CurrentApplicationIsTheMachinesCurrentProcessOrChecksInOnce) {
    // The first call yields an object for the machine's current process, after which the machine
    // holds exactly one process.
    auto checkedIn = NSRunningApplication::currentApplication();
    ASSERT_TRUE(checkedIn);
    EXPECT_EQ(machine().currentProcess(), checkedIn->processIdentifier());
    // Later calls return the same object and add no process.
    EXPECT_EQ(NSRunningApplication::currentApplication(), checkedIn);
    EXPECT_EQ(machine().processes().size(), 1u);

    ASSERT_TRUE(checkedIn->terminate());
    // After the quit, currentApplication still answers with the same identifier, now terminated,
    // and checks in no new process.
    auto afterQuit = NSRunningApplication::currentApplication();
    EXPECT_EQ(afterQuit->processIdentifier(), checkedIn->processIdentifier());
    EXPECT_TRUE(afterQuit->isTerminated());
    EXPECT_TRUE(machine().processes().empty());

    sim::Process tool;
    tool.localizedName = "ZorvoTool";
    // A process marked current is what currentApplication returns from then on.
    tool.isCurrent = true;
    auto pid = machine().addProcess(tool);
    EXPECT_EQ(NSRunningApplication::currentApplication()->processIdentifier(), pid);
}
