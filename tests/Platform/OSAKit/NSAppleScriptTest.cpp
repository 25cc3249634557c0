/*
 * Loads a script file through NSAppleScript::make and calls one of its handlers with a subroutine
 * Apple event, checking either the result descriptor or the error dictionary. The script bodies
 * are shell functions written after the signature line by test::writeScript, and each function is
 * one handler. The fixture rewrites the default script before every test, and run() makes the
 * script, executes the event and gathers type, text and error into a Ran. The tests cover how
 * arguments become text, refusal of shell text and undefined handlers, failure reports, checks on
 * loading, the output bound, NUL arguments and events other than the subroutine event.
 */
#include "OSAKit/NSAppleScript.h"

#include <filesystem>

#include "Foundation/Process.h"
#include "Platform/OSAKit/ScriptTestSupport.h"
#include "Testing/MachineTest.h"

using namespace mac;
using D = NSAppleEventDescriptor;

namespace {

// Mac path on the simulated machine where the fixture writes its script; run() uses it unless
// given another path.
constexpr const char* kScript = "/Applications/Tool.app/Contents/Resources/Tools.scpt";

class NSAppleScriptTest : public test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // greet uses two positional arguments, each prints every argument in brackets, count
        // prints how many it got, quiet prints nothing, and fails writes to stderr and returns 3,
        // which the failure test expects back as number and message.
        test::writeScript(kScript,
                          "greet() { printf 'Hello, %s and %s\\n' \"$1\" \"$2\"; }\n"
                          "each() { printf '[%s]' \"$@\"; }\n"
                          "count() { echo \"$#\"; }\n"
                          "quiet() { :; }\n"
                          "fails() { echo 'disk full' >&2; return 3; }\n"
                          "touchIt() { touch \"$1\"; }\n");
    }

    // What one call gave: result and type stay empty and zero when loading or executing fails,
    // while error is filled by whichever step failed.
    struct Ran {
        std::optional<std::string> result;
        DescType type = 0;
        std::optional<Dictionary> error;
        // Returns 0 when there is no error, so a successful call reads as error number 0.
        std::int64_t number() const { return error ? (*error)[NSAppleScriptErrorNumber].integerValue() : 0; }
    };

    Ran run(const std::string& handler, const std::vector<D::Descriptor>& arguments, const std::string& path = kScript) {
        Ran ran;
        auto script = NSAppleScript::make(URL::fileURL(path), &ran.error);
        // A script that does not load is never executed; the Ran then holds only the load error.
        if (!script) return ran;
        auto result = script->executeAppleEvent(test::subroutineEvent(handler, arguments), &ran.error);
        if (result) {
            ran.type = result->descriptorType();
            ran.result = result->stringValue();
        }
        return ran;
    }
};

}  // namespace

TEST_F(NSAppleScriptTest, CallsAHandlerWithPositionalArgumentsAndReturnsItsOutput) {
    // The int32 3 reaches the handler as the text "3", so greet prints "Hello, Ann and 3" and the
    // trailing newline is not in the result.
    Ran ran = run("greet", {D::descriptorWithString("Ann"), D::descriptorWithInt32(3)});
    EXPECT_FALSE(ran.error);
    EXPECT_EQ(ran.type, typeUnicodeText);
    EXPECT_EQ(ran.result, "Hello, Ann and 3");
    // A handler that prints nothing gives a result of typeNull rather than an empty string.
    EXPECT_EQ(run("quiet", {}).type, typeNull);  // no output: no result
}

TEST_F(NSAppleScriptTest, ArgumentsArriveAsTheirTexts) {
    Ran ran = run("each", {D::descriptorWithString("two words"), D::descriptorWithInt32(-7), D::descriptorWithBoolean(false),
                           D::descriptorWithDouble(2.5), D::descriptorWithDate(Date::fromUnix(0)),
                           D::descriptorWithFileURL(URL::fileURL("/Users/tester/a b.txt")), D::descriptorWithTypeCode(cMissingValue),
                           D::descriptorWithString("")});
    // Each value arrives as its text: false as "false", the Unix epoch date in ISO 8601 UTC form,
    // the file URL as its plain path with the space kept, the missing value by name, and the empty
    // string as an empty argument, giving "[]".
    EXPECT_EQ(ran.result, "[two words][-7][false][2.5][1970-01-01T00:00:00Z][/Users/tester/a b.txt][missing value][]");
    // A list has no text form, so the call fails with coercionFailed instead of running the
    // handler.
    EXPECT_EQ(run("each", {D::listDescriptor()}).number(), CompiledScript::coercionFailed);
}

TEST_F(NSAppleScriptTest, ArgumentsAreNeverShellText) {
    std::string marker = host("/Users/tester/injected");
    // Three shell forms that would each create the marker if the argument were evaluated: command
    // substitution, backticks, and a command after a semicolon.
    std::string hostile = "$(touch " + marker + "); `touch " + marker + "`; touch " + marker;
    Ran ran = run("each", {D::descriptorWithString(hostile), D::descriptorWithString("*")});
    // The argument comes back verbatim and "*" is not expanded against the folder.
    EXPECT_EQ(ran.result, "[" + hostile + "][*]");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(NSAppleScriptTest, OnlyHandlersTheScriptDefinesCanBeCalled) {
    std::string marker = host("/Users/tester/made");
    // Shell commands and builtins, a wrong-case name, a name with a command after it and an empty
    // name are all refused with eventNotHandled, and none of them gets to use the marker path.
    for (const char* name : {"touch", "declare", "eval", "exit", "missing", "GREET", "greet; touch x", ""}) {
        SCOPED_TRACE(name);
        Ran ran = run(name, {D::descriptorWithString(marker)});
        EXPECT_FALSE(ran.result);
        EXPECT_EQ(ran.number(), CompiledScript::eventNotHandled);
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
    // A defined handler given the same marker does create it, so the marker's earlier absence
    // comes from the refusal and not from the path.
    run("touchIt", {D::descriptorWithString(marker)});
    EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST_F(NSAppleScriptTest, AFailingHandlerGivesAnErrorDictionary) {
    Ran ran = run("fails", {});
    EXPECT_FALSE(ran.result);
    ASSERT_TRUE(ran.error);
    EXPECT_EQ(ran.number(), 3);
    EXPECT_EQ((*ran.error)[NSAppleScriptErrorMessage].stringValue(), "disk full");
}

TEST_F(NSAppleScriptTest, FilesThatAreNoCompiledScriptDoNotLoad) {
    std::string folder = "/Applications/Tool.app/Contents/Resources/";
    std::filesystem::create_directories(host(folder));
    // Real.scpt does not start with the signature that writeScript puts first, Shell.scpt is a
    // plain shell script, and Broken.scpt has the signature but an unclosed brace, which loads as
    // generalError instead.
    std::ofstream(host(folder + "Real.scpt")) << "FasdUAS 1.101.10\x0e\x00\x00";
    std::ofstream(host(folder + "Shell.scpt")) << "#!/bin/sh\ngreet() { echo hi; }\n";
    test::writeScript(folder + "Broken.scpt", "greet() { echo hi\n");
    struct Case {
        std::string path;
        std::int64_t number;
    };
    const Case cases[] = {
        {folder + "Missing.scpt", CompiledScript::fileNotFound},
        {folder + "Real.scpt", CompiledScript::notACompiledScript},
        {folder + "Shell.scpt", CompiledScript::notACompiledScript},
        {folder + "Broken.scpt", CompiledScript::generalError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::optional<Dictionary> error;
        EXPECT_FALSE(NSAppleScript::make(URL::fileURL(c.path), &error));
        ASSERT_TRUE(error);
        EXPECT_EQ((*error)[NSAppleScriptErrorNumber].integerValue(), c.number);
        // Every load failure carries a non-empty message as well as its number.
        EXPECT_FALSE((*error)[NSAppleScriptErrorMessage].stringValue().value_or("").empty());
    }
}

TEST_F(NSAppleScriptTest, OnlyARegularFileOfBoundedSizeIsRead) {
    std::string folder = "/Applications/Tool.app/Contents/Resources/";
    std::filesystem::create_directories(host(folder + "Folder.scpt"));
    test::ScriptFifo fifo(folder + "Fifo.scpt");
    ASSERT_TRUE(fifo.made());
    // Signature line, body and "#" plus kMaxBytes bytes put the file past the bound even though
    // the handler itself is small.
    test::writeScript(folder + "Large.scpt", "greet() { echo hi; }\n#" + std::string(CompiledScript::kMaxBytes, 'x'));
    struct Case {
        std::string name, message;
    };
    // A FIFO and a folder are both refused as no regular file, and the oversized file by its size,
    // all with notACompiledScript.
    const Case cases[] = {
        {"Fifo.scpt", "it is no regular file"},
        {"Folder.scpt", "it is no regular file"},
        {"Large.scpt", "it is larger than 8 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Dictionary> error;
        EXPECT_FALSE(NSAppleScript::make(URL::fileURL(folder + c.name), &error));
        ASSERT_TRUE(error);
        EXPECT_EQ((*error)[NSAppleScriptErrorNumber].integerValue(), CompiledScript::notACompiledScript);
        EXPECT_NE((*error)[NSAppleScriptErrorMessage].stringValue().value_or("").find(c.message), std::string::npos)
            << (*error)[NSAppleScriptErrorMessage].stringValue().value_or("");
    }
}

TEST_F(NSAppleScriptTest, OutputBeyondThePipesBoundIsDroppedAndTheResultSaysSo) {
    test::writeScript(kScript, "loud() { head -c 20000000 /dev/zero | tr '\\0' a; }\nok() { echo ok; }\n");
    Ran loud = run("loud", {});
    ASSERT_TRUE(loud.result);
    // The note gives the count of dropped bytes; if kMaxKeptBytes is 16 MiB (16777216), as the
    // note's text implies, 20000000 − 16777216 = 3222784 bytes are reported dropped.
    const std::string note = "\n[output cut: " + std::to_string(20000000 - Pipe::kMaxKeptBytes) + " bytes after the first 16 MiB dropped]";
    EXPECT_EQ(loud.result->size(), Pipe::kMaxKeptBytes + note.size());
    EXPECT_EQ(loud.result->substr(Pipe::kMaxKeptBytes), note);
    // A later call on the same script gets its full output, unaffected by the earlier cut.
    EXPECT_EQ(run("ok", {}).result, "ok");
}

TEST_F(NSAppleScriptTest, AnArgumentHoldingANulIsRefusedNotCut) {
    // The three-byte string has a NUL in the middle, and the whole call is refused rather than
    // passing "a".
    Ran ran = run("each", {D::descriptorWithString(std::string("a\0b", 3)), D::descriptorWithString("c")});
    EXPECT_FALSE(ran.result);
    ASSERT_TRUE(ran.error);
    EXPECT_EQ((*ran.error)[NSAppleScriptErrorMessage].stringValue(),
              "The script could not be run: An argument holds a NUL character, which no program can receive.");
}

TEST_F(NSAppleScriptTest, OnlyTheSubroutineEventIsUnderstood) {
    std::optional<Dictionary> error;
    auto script = NSAppleScript::make(URL::fileURL(kScript), &error);
    ASSERT_TRUE(script);
    // An event whose class and ID are not the subroutine event's is refused with eventNotHandled
    // even though the script loaded.
    auto other = D::appleEventWithEventClass(FourCharCodeOf("aevt"), FourCharCodeOf("oapp"), nullptr, kAutoGenerateReturnID, kAnyTransactionID);
    EXPECT_FALSE(script->executeAppleEvent(other, &error));
    EXPECT_EQ((*error)[NSAppleScriptErrorNumber].integerValue(), CompiledScript::eventNotHandled);
}
