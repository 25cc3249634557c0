#include "AudioToolbox/AudioServices.h"
#include "Foundation/NSUserDefaults.h"
#include "Platform/tools/StandInTest.h"

using namespace mac;

namespace {

class DefaultsTest : public test::StandInTest {
protected:
    Result defaults(std::vector<std::string> arguments) { return run("/usr/bin/defaults", std::move(arguments)); }
};

}  // namespace

TEST_F(DefaultsTest, ReadsWhatThisMachineStored) {
    auto suite = NSUserDefaults::make("com.example.suite");
    suite->setObject("hello", "greeting");
    suite->setInteger(42, "answer");
    suite->setBool(true, "flag");
    float volume = 0.5f;
    ASSERT_EQ(AudioServicesSetProperty(kAudioServicesPropertySystemAlertVolume, 0, nullptr, sizeof volume, &volume), noErr);

    struct Case {
        std::vector<std::string> arguments;
        std::string output;
    };
    std::vector<Case> cases{
        {{"read", "com.example.suite", "greeting"}, "hello\n"},
        {{"read", "com.example.suite", "answer"}, "42\n"},
        {{"read", "com.example.suite", "flag"}, "1\n"},
        {{"read", "-g", "com.apple.sound.beep.volume"}, "0.5\n"},
        {{"read", "NSGlobalDomain", "com.apple.sound.beep.volume"}, "0.5\n"},
        {{"read", "com.example.suite"}, "{\n    greeting = hello;\n    answer = 42;\n    flag = 1;\n}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        Result r = defaults(c.arguments);
        EXPECT_EQ(r.status, 0) << r.errorOutput;
        EXPECT_EQ(r.output, c.output);
    }
}

TEST_F(DefaultsTest, WritesAndDeletesWhatThisMachineReads) {
    struct Case {
        std::vector<std::string> arguments;
        Value stored;
    };
    std::vector<Case> cases{
        {{"write", "com.example.suite", "k", "plain"}, "plain"},
        {{"write", "com.example.suite", "k", "-string", "-5"}, "-5"},
        {{"write", "com.example.suite", "k", "-int", "-5"}, Value(-5)},
        {{"write", "com.example.suite", "k", "-float", "0.25"}, Value(0.25)},
        {{"write", "com.example.suite", "k", "-bool", "YES"}, Value(true)},
        {{"write", "com.example.suite", "k", "-array", "a", "b"}, Value(Array{"a", "b"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        EXPECT_EQ(defaults(c.arguments).status, 0);
        EXPECT_EQ(NSUserDefaults::make("com.example.suite")->objectForKey("k"), c.stored);
    }
    EXPECT_EQ(defaults({"write", "-g", "com.apple.sound.beep.volume", "-float", "0.3"}).status, 0);
    EXPECT_EQ((*NSUserDefaults::standardUserDefaults()->persistentDomainForName(NSGlobalDomain))["com.apple.sound.beep.volume"], Value(0.3));

    EXPECT_EQ(defaults({"delete", "com.example.suite", "k"}).status, 0);
    EXPECT_TRUE(NSUserDefaults::make("com.example.suite")->objectForKey("k").isNull());
}

TEST_F(DefaultsTest, WhatIsMissingOrMalformedFailsWithStatusOne) {
    NSUserDefaults::make("com.example.suite")->setObject("x", "present");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    std::vector<Case> cases{
        {{"read", "com.example.none"}, "\nDomain com.example.none does not exist\n"},
        {{"read", "com.example.suite", "absent"}, "\nThe domain/default pair of (com.example.suite, absent) does not exist\n"},
        {{"read", "-g", "com.apple.sound.beep.volume"},
         "\nThe domain/default pair of (kCFPreferencesAnyApplication, com.apple.sound.beep.volume) does not exist\n"},
        {{"read", "../escape"}, "\nDomain ../escape does not exist\n"},
        {{"delete", "com.example.suite", "absent"}, "\nThe domain/default pair of (com.example.suite, absent) does not exist\n"},
        {{"delete", "com.example.none"}, "\nDomain (com.example.none) not found.\nDefaults have not been changed.\n"},
        {{"write", "../escape", "k", "v"}, "Could not write domain ../escape; exiting\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        Result r = defaults(c.arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.errorOutput, c.message);
    }
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {}, {"frobnicate"}, {"write", "com.example.suite", "k"}, {"write", "com.example.suite", "k", "-int", "x"},
             {"write", "com.example.suite", "k", "-bool", "maybe"}, {"write", "com.example.suite", "k", "-date", "now"}}) {
        SCOPED_TRACE(arguments.empty() ? "" : arguments.back());
        Result r = defaults(arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.errorOutput.find("Command line interface to a user's defaults."), std::string::npos);
    }
    EXPECT_EQ(NSUserDefaults::make("com.example.suite")->objectForKey("present"), Value("x")) << "no failed command loses a value";
}
