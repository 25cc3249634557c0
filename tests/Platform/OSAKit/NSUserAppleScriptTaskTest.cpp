/*
 * Runs user scripts through NSUserAppleScriptTask, whose make only checks where the file is and
 * whose executeWithAppleEvent runs the script and reports through a completion handler. The
 * fixture runs as a bundle and writes its script into that bundle's application scripts folder;
 * execute() waits on the run loop until the handler has stored its result, error and thread. The
 * tests check handlers and the run handler off the main thread, that making a task neither reads
 * nor runs the file, and which paths make accepts.
 */
#include "OSAKit/NSUserAppleScriptTask.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "Dispatch/RunLoop.h"
#include "Platform/OSAKit/ScriptTestSupport.h"
#include "Testing/MachineTest.h"

using namespace mac;
using D = NSAppleEventDescriptor;

namespace {

// Application scripts folder of the bundle identifier the fixture runs as; tasks accept only files
// below it.
constexpr const char* kScripts = "/Users/tester/Library/Application Scripts/cn.mirelon.ZorvoTool";

class NSUserAppleScriptTaskTest : public test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The bundle identity decides which folder counts as allowed, so it is set before any task
        // is made.
        runAsBundle("cn.mirelon.ZorvoTool");
        script = std::string(kScripts) + "/Tools.scpt";
        // add uses shell arithmetic, so the int32 2 and the string "40" both arrive as numbers and
        // give 42; fails exits with status 5.
        test::writeScript(script, "run() { echo ran; }\nadd() { echo $(($1 + $2)); }\nfails() { echo 'no way' >&2; exit 5; }");
    }

    struct Done {
        std::optional<std::string> result;
        std::shared_ptr<NSError> error;
        bool offMain = false;
    };

    // Done and the flag live in shared pointers so the handler's copies stay valid even if
    // runUntil gives up before the handler runs.
    Done execute(const std::shared_ptr<NSUserAppleScriptTask>& task, const D::Descriptor& event) {
        auto done = std::make_shared<Done>();
        auto finished = std::make_shared<std::atomic<bool>>(false);
        task->executeWithAppleEvent(event, [done, finished](D::Descriptor result, std::shared_ptr<NSError> error) {
            done->result = result ? result->stringValue() : std::nullopt;
            done->error = std::move(error);
            // Records whether the handler ran off the main thread, which the tests expect.
            done->offMain = !RunLoop::isMainThread();
            *finished = true;
        });
        // Fails the test if runUntil reports that the flag never became true.
        EXPECT_TRUE(runUntil([&] { return finished->load(); }));
        return *done;
    }

    std::string script;
};

}  // namespace

TEST_F(NSUserAppleScriptTaskTest, RunsAHandlerOrTheRunHandlerOffTheMainThread) {
    std::shared_ptr<NSError> error;
    auto task = NSUserAppleScriptTask::make(URL::fileURL(script), &error);
    ASSERT_TRUE(task) << (error ? error->localizedDescription() : "");
    Done added = execute(task, test::subroutineEvent("add", {D::descriptorWithInt32(2), D::descriptorWithString("40")}));
    EXPECT_EQ(added.result, "42");
    EXPECT_EQ(added.error, nullptr);
    EXPECT_TRUE(added.offMain);
    // A null event runs the script's run handler.
    EXPECT_EQ(execute(task, nullptr).result, "ran");

    Done failed = execute(task, test::subroutineEvent("fails", {}));
    EXPECT_FALSE(failed.result);
    ASSERT_TRUE(failed.error);
    // The exit status 5 becomes the error code and stderr the localized description.
    EXPECT_EQ(failed.error->code(), 5);
    EXPECT_EQ(failed.error->localizedDescription(), "no way");
}

TEST_F(NSUserAppleScriptTaskTest, MakingATaskReadsAndRunsNothingUntilItIsExecuted) {
    // A body that leaves a mark at its top level, and a FIFO named like a script.
    std::string marker = host("/Users/tester/loaded");
    // The top-level touch leaves the marker only when the script body is run.
    test::writeScript(script, "touch '" + marker + "'\nrun() { echo ran; }");
    std::string fifo = std::string(kScripts) + "/Fifo.scpt";
    test::ScriptFifo waiting(fifo);
    ASSERT_TRUE(waiting.made());

    std::shared_ptr<NSError> error;
    auto task = NSUserAppleScriptTask::make(URL::fileURL(script), &error);
    ASSERT_TRUE(task);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the body ran when the task was made";
    // A FIFO also makes a task, since make opens nothing; the file check happens when the task is
    // executed.
    auto fromFifo = NSUserAppleScriptTask::make(URL::fileURL(fifo), &error);
    ASSERT_TRUE(fromFifo) << "making a task reads nothing";

    Done failed = execute(fromFifo, nullptr);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code(), CompiledScript::notACompiledScript);
    // The FIFO's refusal arrives as the completion error, with notACompiledScript as its code.
    EXPECT_EQ(failed.error->localizedDescription(), "The file is not a compiled script: it is no regular file.");

    Done ran = execute(task, nullptr);
    EXPECT_EQ(ran.result, "ran");
    EXPECT_TRUE(ran.offMain);
    // The marker exists only after executing, so the body's top level runs at execution and not at
    // make.
    EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST_F(NSUserAppleScriptTaskTest, AcceptsOnlyFilesInTheApplicationScriptsFolder) {
    test::writeScript("/Users/tester/Documents/Elsewhere.scpt", "run() { echo ran; }");
    // A link inside the folder whose target lies outside it.
    ASSERT_EQ(symlink(host("/Users/tester/Documents/Elsewhere.scpt").c_str(), host(std::string(kScripts) + "/Link.scpt").c_str()), 0);
    struct Case {
        std::string path;
        std::int64_t code;
    };
    // A file outside the folder, a path leaving it through "..", and a link leading out all get
    // NSFileReadNoPermissionError; a missing file inside the folder gets
    // NSFileReadNoSuchFileError.
    const Case cases[] = {
        {"/Users/tester/Documents/Elsewhere.scpt", NSFileReadNoPermissionError},
        {std::string(kScripts) + "/../../../Documents/Elsewhere.scpt", NSFileReadNoPermissionError},
        {std::string(kScripts) + "/Link.scpt", NSFileReadNoPermissionError},
        {std::string(kScripts) + "/Missing.scpt", NSFileReadNoSuchFileError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::shared_ptr<NSError> error;
        EXPECT_FALSE(NSUserAppleScriptTask::make(URL::fileURL(c.path), &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), NSCocoaErrorDomain);
        EXPECT_EQ(error->code(), c.code);
    }
}
