#pragma once

#include <string>
#include <vector>

#include "Foundation/Process.h"
#include "Sim/StandInPrograms.h"
#include "Testing/MachineTest.h"

namespace mac::test {

// A machine with the stand-in programs in its "/usr/bin", and a way to run one to its end.
class StandInTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_TRUE(sim::InstallStandInPrograms(BuildFolder() + "/tools"));
    }

    struct Result {
        int status;
        std::string output, errorOutput;
    };
    Result run(const std::string& program, std::vector<std::string> arguments) {
        auto process = Process::make();
        process->setLaunchPath(program);
        process->setArguments(std::move(arguments));
        auto out = Pipe::make(), err = Pipe::make();
        process->setStandardOutput(out);
        process->setStandardError(err);
        std::string error;
        EXPECT_TRUE(process->run(&error)) << error;
        process->waitUntilExit();
        // Each read returns only once nothing holds that output open any more.
        auto output = out->readDataToEndOfFile();
        auto errorOutput = err->readDataToEndOfFile();
        return {process->terminationStatus(), std::string(output.begin(), output.end()), std::string(errorOutput.begin(), errorOutput.end())};
    }
};

}  // namespace mac::test
