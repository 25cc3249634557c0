#include "KZKit/ChildRun.h"

#include "Foundation/NSCharacterSet.h"
#include "Foundation/Process.h"
#include "Foundation/UnicodeText.h"

namespace kz {

ChildRun ChildRun::run(const std::string& path, const std::vector<std::string>& arguments, ChildStreams streams) {
    auto process = mac::Process::make();
    process->setLaunchPath(path);
    process->setArguments(arguments);
    auto output = mac::Pipe::make();
    std::shared_ptr<mac::Pipe> errorOutput;
    process->setStandardOutput(output);
    switch (streams) {
        case ChildStreams::separatePipes:
            errorOutput = mac::Pipe::make();
            process->setStandardError(errorOutput);
            break;
        case ChildStreams::sharedPipe:
            process->setStandardError(output);
            break;
        case ChildStreams::outputOnly:
            process->setStandardInput(mac::FileHandle::nullDevice());
            process->setStandardError(mac::FileHandle::nullDevice());
            break;
    }
    ChildRun result;
    std::string error;
    if (!process->run(&error)) {
        result.launchError = error;
        return result;
    }
    // The platform drains both pipes while the child runs, so a child that writes a lot never stalls.
    process->waitUntilExit();
    result.status = process->terminationStatus();
    result.output = output->readDataToEndOfFile();
    result.outputDropped = output->droppedByteCount();
    if (errorOutput) {
        result.errorOutput = errorOutput->readDataToEndOfFile();
        result.errorOutputDropped = errorOutput->droppedByteCount();
    }
    return result;
}

std::string PathArgument(const std::string& path) { return path.empty() || path[0] != '-' ? path : "./" + path; }

std::string TrimmedUTF8(const mac::Data& bytes, std::uint64_t dropped) {
    std::string text = mac::KeptOutputText(bytes, dropped);
    if (!mac::IsValidUTF8(text)) return {};
    return mac::NSCharacterSet::whitespaceAndNewlineCharacterSet().trimming(text);
}

}  // namespace kz
