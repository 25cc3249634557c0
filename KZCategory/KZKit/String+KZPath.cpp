#include "KZKit/String+KZPath.h"

#include <cstdio>
#include <string_view>

#include "Foundation/NSPathUtilities.h"
#include "Foundation/UnicodeText.h"
#include "KZKit/ChildRun.h"

namespace kz {

namespace {

// Splits the shell's first argument into words with the shell's own parser, removes one level of
// quoting and prints the words, each ended by a NUL. The argument is only expanded as a value:
// nothing in it is run.
constexpr const char* kPrintWords = R"(print -rN -- "${(@Q)${(Z+n+)1}}")";

// The shell's parser would end a word at ";", "&", "|", "<", ">", "(" and ")", and read "$" and "`"
// as the start of a substitution. Here they are plain characters, so each one gets a backslash
// where the shell would see it: outside quotes, and ("$" and "`") inside double quotes. Absent for a
// text the shell cannot take: a quote left open, or a NUL character (no argument can hold one).
std::optional<std::string> withPlainOperators(const std::string& text) {
    static constexpr std::string_view operators = ";&|<>()$`";
    enum class Quote { none, single, dquote } quote = Quote::none;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\0') return std::nullopt;
        switch (quote) {
            case Quote::none:
                if (c == '\\' && i + 1 < text.size()) {
                    out += c;
                    c = text[++i];
                } else if (c == '\'') {
                    quote = Quote::single;
                } else if (c == '"') {
                    quote = Quote::dquote;
                } else if (operators.find(c) != std::string_view::npos) {
                    out += '\\';
                }
                break;
            case Quote::single:
                if (c == '\'') quote = Quote::none;
                break;
            case Quote::dquote:
                if (c == '\\' && i + 1 < text.size()) {
                    out += c;
                    c = text[++i];
                } else if (c == '"') {
                    quote = Quote::none;
                } else if (c == '$' || c == '`') {
                    out += '\\';
                }
                break;
        }
        if (c == '\0') return std::nullopt;
        out += c;
    }
    if (quote != Quote::none) return std::nullopt;
    return out;
}

}  // namespace

std::string shellFilePath(const std::string& text) {
    if (text.empty()) return "''";
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::vector<std::string> parseFilePaths(const std::string& text) {
    std::vector<std::string> paths;
    auto words = withPlainOperators(text);
    if (!words) return paths;
    ChildRun child = ChildRun::run("/bin/zsh", {"-f", "-c", kPrintWords, "zsh", *words}, ChildStreams::outputOnly);
    if (child.launchError) {
        std::printf("parseFilePaths error: %s\n", child.launchError->c_str());
        std::fflush(stdout);
        return paths;
    }
    std::string output(child.output.begin(), child.output.end());
    // Paths cut short by the output's bound would name other files.
    if (child.status != 0 || child.outputDropped > 0 || !mac::IsValidUTF8(output)) return paths;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\0', start);
        if (end == std::string::npos) end = output.size();
        if (end > start) paths.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

std::string pathExtension(const std::string& path) { return mac::pathExtension(path); }
std::string lastPathComponent(const std::string& path) { return mac::lastPathComponent(path); }
std::string deletingPathExtension(const std::string& path) { return mac::stringByDeletingPathExtension(path); }
std::string deletingLastPathComponent(const std::string& path) { return mac::stringByDeletingLastPathComponent(path); }
std::string resolvingSymlinksInPath(const std::string& path) { return mac::stringByResolvingSymlinksInPath(path); }
std::vector<std::string> pathComponents(const std::string& path) { return mac::pathComponents(path); }

std::string appendingPathComponent(const std::string& path, const std::string& component) {
    return mac::stringByAppendingPathComponent(path, component);
}

std::optional<std::string> appendingPathExtension(const std::string& path, const std::string& extension) {
    return mac::stringByAppendingPathExtension(path, extension);
}

mac::URL fileUrl(const std::string& path) { return mac::URL::fileURLWithPath(path); }
std::optional<mac::URL> url(const std::string& text) { return mac::URL::make(text); }

}  // namespace kz
