// Replays files through the fuzz targets without libFuzzer, so the seed corpus and any crash
// reproducer run as ordinary regression tests: `FuzzReplay <target> <file or folder>...` runs the
// target of that name (as in fuzz/, without "Fuzz") over every file below the paths given.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "FuzzTarget.h"

namespace fuzz {
namespace {
std::map<std::string, TargetEntry>& targets() {
    static std::map<std::string, TargetEntry> registered;
    return registered;
}

void replay(TargetEntry entry, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}
}  // namespace

bool registerTarget(const char* name, TargetEntry entry) {
    targets()[name] = entry;
    return true;
}
}  // namespace fuzz

int main(int argc, char** argv) {
    auto found = argc > 1 ? fuzz::targets().find(argv[1]) : fuzz::targets().end();
    if (found == fuzz::targets().end()) {
        std::fprintf(stderr, "usage: FuzzReplay <target> <file or folder>...; targets:");
        for (const auto& [name, entry] : fuzz::targets()) std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    int replayed = 0;
    for (int i = 2; i < argc; ++i) {
        std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
                if (entry.is_regular_file()) {
                    fuzz::replay(found->second, entry.path());
                    ++replayed;
                }
        } else {
            fuzz::replay(found->second, path);
            ++replayed;
        }
    }
    std::printf("replayed %d inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}
