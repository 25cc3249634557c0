/*
 * Tests for launching host child processes: collecting output and exit status, draining and
 * bounding pipe output, mapping Mac paths for the executable and working folder, reporting start
 * failures as text, and the default environment a machine gives. The fixture's run() attaches
 * fresh pipes to the output and error, starts the process, waits for it, and only then reads both
 * pipes and the status. shell() wraps a script in /bin/sh -c, and writeScript() places a script at
 * a Mac path in the machine's host tree. Handles, paths and environment are set before run(), and
 * waitUntilExit() comes before any read of the pipes or the status.
 */
#include "Foundation/Process.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Testing/HeapUsage.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {

class ProcessTest : public test::MachineTest {
protected:
    struct Result {
        bool started;
        std::string error, output, errorOutput;
        int status;
    };

    // Waits even when run() failed to start the child. Reading only after the exit works because
    // the pipes are drained while the child runs.
    Result run(const std::shared_ptr<Process>& process) {
        auto out = Pipe::make(), err = Pipe::make();
        process->setStandardOutput(out);
        process->setStandardError(err);
        Result result{};
        result.started = process->run(&result.error);
        process->waitUntilExit();
        // Copies the bytes as they are, with no decoding, so a test can compare raw output.
        auto text = [](const Data& d) { return std::string(d.begin(), d.end()); };
        result.output = text(out->readDataToEndOfFile());
        result.errorOutput = text(err->readDataToEndOfFile());
        result.status = process->terminationStatus();
        return result;
    }

    // The whole script is a single argument after -c. The process is returned unstarted so callers
    // can still configure it.
    std::shared_ptr<Process> shell(const std::string& script) {
        auto process = Process::make();
        process->setLaunchPath("/bin/sh");
        process->setArguments({"-c", script});
        return process;
    }

    // The std::ofstream temporary is destroyed at the end of its statement, so the file is written
    // and closed before chmod runs. Passing 0644 gives a script that cannot be executed.
    void writeScript(const std::string& macPath, const std::string& body, mode_t mode = 0755) {
        std::filesystem::create_directories(std::filesystem::path(host(macPath)).parent_path());
        std::ofstream(host(macPath)) << "#!/bin/sh\n" << body << "\n";
        chmod(host(macPath).c_str(), mode);
    }
};

}  // namespace

TEST_F(ProcessTest, RunsAChildAndCollectsItsOutputAndStatus) {
    auto process = shell("echo out; echo err >&2; exit 3");
    // A process that has not been launched reports that it is not running.
    EXPECT_FALSE(process->isRunning());
    Result r = run(process);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.output, "out\n");
    EXPECT_EQ(r.errorOutput, "err\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_FALSE(process->isRunning());
    EXPECT_GT(process->processIdentifier(), 0);

    // A child killed by a signal reports the signal number as its status, here 9, rather than an
    // exit code.
    EXPECT_EQ(run(shell("kill -9 $$")).status, 9);
}

// Each stream carries millions of bytes, far more than a pipe buffer holds. The wait before
// reading returns only because Process keeps reading while the child writes; otherwise the child
// would block on a full pipe.
TEST_F(ProcessTest, LargeOutputIsDrainedWhileTheChildRuns) {
    auto process = shell("head -c 3000000 /dev/zero; head -c 2000000 /dev/zero >&2");
    auto out = Pipe::make(), err = Pipe::make();
    process->setStandardOutput(out);
    process->setStandardError(err);
    ASSERT_TRUE(process->run());
    process->waitUntilExit();  // before reading: the pipes must not fill up
    EXPECT_EQ(out->readDataToEndOfFile().size(), 3000000u);
    EXPECT_EQ(err->readDataToEndOfFile().size(), 2000000u);

    // One pipe serves as both the output and the error. The shell writes sequentially, so the
    // bytes arrive in script order.
    auto both = Pipe::make();
    auto shared = shell("echo one; echo two >&2; echo three");
    shared->setStandardOutput(both);
    shared->setStandardError(both);
    ASSERT_TRUE(shared->run());
    shared->waitUntilExit();
    auto data = both->readDataToEndOfFile();
    EXPECT_EQ(std::string(data.begin(), data.end()), "one\ntwo\nthree\n");
    // A pipe that was never attached to a child reads as empty instead of blocking.
    EXPECT_TRUE(Pipe::make()->readDataToEndOfFile().empty());
}

// With kMaxKeptBytes at 16 MiB (16,777,216), the output drops 200,000,000 − 16,777,216 =
// 183,222,784 bytes and the error drops 3,222,784.
TEST_F(ProcessTest, OutputBeyondTheBoundIsDrainedAndDroppedAndCounted) {
    // 200 MB on the output and 20 MB on the error: each pipe keeps its first 16 MiB.
    auto process = shell("head -c 200000000 /dev/zero; head -c 20000000 /dev/zero >&2; exit 4");
    auto out = Pipe::make(), err = Pipe::make();
    process->setStandardOutput(out);
    process->setStandardError(err);
    // Heap baseline taken before launch, so the measurement covers only what the two pipes retain.
    const std::size_t before = test::HeapBytesInUse();
    ASSERT_TRUE(process->run());
    process->waitUntilExit();
    // Status 4 shows the child ran past the bound to its own exit, so it was neither stalled nor
    // killed once the pipes stopped keeping bytes.
    EXPECT_EQ(process->terminationStatus(), 4) << "the child ran to its end";
    Data kept = out->readDataToEndOfFile(), keptErrors = err->readDataToEndOfFile();
    EXPECT_EQ(kept.size(), Pipe::kMaxKeptBytes);
    EXPECT_EQ(out->droppedByteCount(), 200000000u - Pipe::kMaxKeptBytes);
    EXPECT_EQ(keptErrors.size(), Pipe::kMaxKeptBytes);
    EXPECT_EQ(err->droppedByteCount(), 20000000u - Pipe::kMaxKeptBytes);
    const std::size_t held = test::HeapBytesInUse() - before;
    // 96 << 20 is 100,663,296 bytes, three times the 32 MiB that the two kept buffers need, and
    // far below the 220 MB the child wrote.
    EXPECT_LT(held, std::size_t{96} << 20) << held << " bytes held for two pipes of 16 MiB";
}

// When bytes were dropped, a trailing incomplete UTF-8 sequence is removed and a note giving the
// dropped count is appended. When nothing was dropped, the bytes come back unchanged.
TEST(KeptOutputText, ACutOutputLosesTheCharacterItCutAndSaysWhatWasDropped) {
    auto bytes = [](const std::string& text) { return Data(text.begin(), text.end()); };
    const std::string note = "\n[output cut: 7 bytes after the first 16 MiB dropped]";
    struct Case {
        std::string kept;
        std::uint64_t dropped;
        std::string text;
    };
    const std::vector<Case> cases{
        {"ab\xc3", 7, "ab" + note},                  // é cut after its lead byte
        {"ab\xe2\x82", 7, "ab" + note},              // € cut after two of its three bytes
        {"ab\xf0\x9f\x98", 7, "ab" + note},         // 😀 cut after three of its four bytes
        {"ab\xe2\x82\xac", 7, "ab\xe2\x82\xac" + note},  // whole
        {"abc", 7, "abc" + note},
        {"ab\xc3", 0, "ab\xc3"},                     // nothing dropped: the bytes as they are
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KeptOutputText(bytes(c.kept), c.dropped), c.text);
    }
}

// The executable and working folder are given as Mac paths and resolved to the host tree. The
// argument is a Mac-looking path that must reach the child untranslated.
TEST_F(ProcessTest, ExecutableAndWorkingFolderAreMacPathsArgumentsPassUnchanged) {
    writeScript("/Applications/Tool.app/Contents/MacOS/tool", "pwd; echo \"$1\"; echo \"$ZORVO_PROBE\"");
    std::filesystem::create_directories(host("/Users/tester/work"));
    machine().setEnvironmentValue("ZORVO_PROBE", "from the machine");
    auto process = Process::make();
    process->setExecutableURL(URL::fileURL("/Applications/Tool.app/Contents/MacOS/tool"));
    process->setArguments({"/Users/tester/file"});
    process->setCurrentDirectoryURL(URL::fileURL("/Users/tester/work", true));
    Result r = run(process);
    ASSERT_TRUE(r.started) << r.error;
    // The child's pwd is compared with the canonical host path, because that is the form the child
    // reports.
    std::string work = std::filesystem::canonical(host("/Users/tester/work")).string();
    EXPECT_EQ(r.output, work + "\n/Users/tester/file\nfrom the machine\n");

    // An explicit environment replaces the whole environment, so env prints only the one variable.
    auto own = Process::make();
    own->setLaunchPath("/usr/bin/env");
    own->setEnvironment(Process::Environment{{"ONLY", "this"}});
    EXPECT_EQ(run(own).output, "ONLY=this\n");
}

// Every failure makes run() return false and fill the error text. None of these cases throws.
TEST_F(ProcessTest, FailuresToStartAreReportedNotThrown) {
    writeScript("/Users/tester/plain", "exit 0", 0644);
    struct Case {
        const char* name;
        std::string launchPath, directory, error;
        std::vector<std::string> arguments = {};
        std::optional<Process::Environment> environment = std::nullopt;
    };
    std::vector<Case> cases{
        {"missing executable", "/Applications/Nothing.app/Contents/MacOS/nothing", "", "The file “nothing” doesn’t exist."},
        {"not executable", "/Users/tester/plain", "", "The file “plain” couldn’t be opened because you don’t have permission to view it."},
        {"a folder", "/Users/tester", "", "The file “tester” couldn’t be opened because you don’t have permission to view it."},
        {"missing working folder", "/bin/sh", "/Users/tester/gone", "The file “gone” doesn’t exist."},
        {"no executable", "", "", "No executable was given to the process."},
        {"a NUL in the executable's path", std::string("/bin/sh\0x", 9), "", "The executable's path holds a NUL character, which no program can receive."},
        {"a NUL in the working folder's path", "/bin/sh", std::string("/Users\0x", 8), "The working folder's path holds a NUL character, which no program can receive."},
        // A NUL would end the text early: the child would get another one.
        {"a NUL in an argument", "/bin/echo", "", "An argument holds a NUL character, which no program can receive.", {"a", std::string("b\0c", 3)}},
        {"a NUL in the environment", "/bin/echo", "", "The environment holds a NUL character, which no program can receive.", {},
         Process::Environment{{"A", std::string("x\0y", 3)}}},
    };
    // A fresh Process is used for each case. An empty directory string means no working folder was
    // set, and nullopt keeps the default environment.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto process = Process::make();
        process->setLaunchPath(c.launchPath);
        process->setCurrentDirectoryPath(c.directory);
        process->setArguments(c.arguments);
        process->setEnvironment(c.environment);
        std::string error;
        EXPECT_FALSE(process->run(&error));
        EXPECT_EQ(error, c.error);
        process->waitUntilExit();  // returns at once
        EXPECT_FALSE(process->isRunning());
    }

    // A second run() on the same process fails with a message. The first child still exits and is
    // waited for below.
    auto twice = shell("exit 0");
    ASSERT_TRUE(twice->run());
    std::string error;
    EXPECT_FALSE(twice->run(&error));
    EXPECT_EQ(error, "The process has already been launched.");
    twice->waitUntilExit();
}

// A script placed at the machine's /usr/bin is found first by command -v and reported by its host
// path, and HOME points at the host folder for /Users/tester.
TEST_F(ProcessTest, ChildrenOnAMachineFindItsProgramsFirstAndItsUsersHome) {
    writeScript("/usr/bin/zorvo-probe", "echo probe");
    Result r = run(shell("command -v zorvo-probe; echo \"$HOME\"; zorvo-probe"));
    EXPECT_EQ(r.output, host("/usr/bin/zorvo-probe") + "\n" + host("/Users/tester") + "\nprobe\n");

    // The machine does not rewrite a caller-given environment, even its HOME and PATH.
    auto own = shell("echo \"$HOME:$PATH\"");
    own->setEnvironment(Process::Environment{{"HOME", "/elsewhere"}, {"PATH", "/bin"}});
    EXPECT_EQ(run(own).output, "/elsewhere:/bin\n") << "an environment of the child's own stays as given";
}

TEST_F(ProcessTest, StandardInputAndErrorCanBeTheNullDevice) {
    // What the child's input and error are tied to, as the kernel sees it; then a read of the input
    // (which ends at once) and a write to the error (which goes nowhere).
    auto process = shell("for fd in 0 2; do echo \"$fd $(readlink /proc/self/fd/$fd)\"; done; cat; echo lost >&2");
    // With input on the null device, cat reads end-of-file at once and the script finishes. With
    // the error on the null device, "lost" never reaches the output pipe.
    process->setStandardInput(FileHandle::nullDevice());
    process->setStandardError(FileHandle::nullDevice());
    auto out = Pipe::make();
    process->setStandardOutput(out);
    ASSERT_TRUE(process->run());
    process->waitUntilExit();
    auto data = out->readDataToEndOfFile();
    EXPECT_EQ(std::string(data.begin(), data.end()), "0 /dev/null\n2 /dev/null\n");
    EXPECT_EQ(process->terminationStatus(), 0);
    // Two nullDevice() handles compare equal.
    EXPECT_EQ(FileHandle::nullDevice(), FileHandle::nullDevice());
}
