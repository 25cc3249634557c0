// The stand-in for macOS's "/usr/bin/defaults": reads and writes the user-defaults domains of the
// simulated machine's console user, in the files where macOS keeps them. Installed at
// "/usr/bin/defaults" inside a machine's root, it serves that machine (see
// AdoptMachineFromOwnLocation). Understood:
//   defaults read [domain [key]]
//   defaults write domain key [-string | -int | -integer | -float | -bool | -boolean] value
//   defaults write domain key -array [value ...]
//   defaults delete domain [key]
// where domain is a domain name, or "-g", "-globalDomain" or "NSGlobalDomain" for the global one.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSUserDefaults.h"
#include "Foundation/UnicodeText.h"
#include "Sim/StandInPrograms.h"

namespace {

constexpr const char* kUsage =
    "Command line interface to a user's defaults.\n"
    "Syntax:\n\n"
    "'defaults' [-currentHost | -host <hostname>] followed by one of the following:\n\n"
    "  read <domain>                        shows defaults for given domain\n"
    "  read <domain> <key>                  shows defaults for given domain, key\n\n"
    "  write <domain> <key> <value>         writes key for domain\n\n"
    "  delete <domain>                      deletes domain\n"
    "  delete <domain> <key>                deletes the key in domain\n";

struct Domain {
    std::string name;     // as NSUserDefaults names it
    std::string printed;  // as the messages name it
};

Domain domainNamed(const std::string& argument) {
    if (argument == "-g" || argument == "-globalDomain" || argument == mac::NSGlobalDomain)
        return {mac::NSGlobalDomain, "kCFPreferencesAnyApplication"};
    return {argument, argument};
}

int usage() {
    std::fputs(kUsage, stderr);
    return 1;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "\n%s\n", message.c_str());
    return 1;
}

int missingKey(const Domain& domain, const std::string& key) {
    return fail("The domain/default pair of (" + domain.printed + ", " + key + ") does not exist");
}

std::optional<mac::Dictionary> contents(const Domain& domain) {
    return mac::NSUserDefaults::standardUserDefaults()->persistentDomainForName(domain.name);
}

// False when the domain cannot be stored (a name no domain file can have).
bool store(const Domain& domain, const mac::Dictionary& values) {
    mac::NSUserDefaults::standardUserDefaults()->setPersistentDomain(values, domain.name);
    return contents(domain).has_value();
}

int notWritten(const Domain& domain) {
    std::fprintf(stderr, "Could not write domain %s; exiting\n", domain.printed.c_str());
    return 1;
}

int read(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.size() > 2) return usage();
    Domain domain = domainNamed(arguments[0]);
    auto values = contents(domain);
    if (arguments.size() == 1) {
        if (!values) return fail("Domain " + domain.printed + " does not exist");
        std::printf("%s\n", mac::Value(*values).description().c_str());
        return 0;
    }
    const mac::Value* value = values ? values->find(arguments[1]) : nullptr;
    if (!value) return missingKey(domain, arguments[1]);
    std::printf("%s\n", value->description().c_str());
    return 0;
}

std::optional<mac::Value> integerValue(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    long long number = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE) return std::nullopt;
    return mac::Value(static_cast<std::int64_t>(number));
}

std::optional<mac::Value> floatValue(const std::string& text) {
    char* end = nullptr;
    double number = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') return std::nullopt;
    return mac::Value(number);
}

std::optional<mac::Value> boolValue(const std::string& text) {
    std::string word = mac::LowercaseString(text);
    if (word == "true" || word == "yes" || word == "1") return mac::Value(true);
    if (word == "false" || word == "no" || word == "0") return mac::Value(false);
    return std::nullopt;
}

// The value a write's remaining arguments describe; absent when they do not describe one.
std::optional<mac::Value> valueOf(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return std::nullopt;
    const std::string& type = arguments[0];
    if (type == "-array") return mac::Value(mac::Array(arguments.begin() + 1, arguments.end()));
    if (arguments.size() == 1) return type.empty() || type[0] != '-' ? std::optional(mac::Value(type)) : std::nullopt;
    if (arguments.size() != 2) return std::nullopt;
    const std::string& text = arguments[1];
    if (type == "-string") return mac::Value(text);
    if (type == "-int" || type == "-integer") return integerValue(text);
    if (type == "-float") return floatValue(text);
    if (type == "-bool" || type == "-boolean") return boolValue(text);
    return std::nullopt;
}

int write(const std::vector<std::string>& arguments) {
    if (arguments.size() < 3) return usage();
    Domain domain = domainNamed(arguments[0]);
    auto value = valueOf(std::vector<std::string>(arguments.begin() + 2, arguments.end()));
    if (!value) return usage();
    mac::Dictionary values = contents(domain).value_or(mac::Dictionary{});
    values.set(arguments[1], *value);
    return store(domain, values) ? 0 : notWritten(domain);
}

int remove(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.size() > 2) return usage();
    Domain domain = domainNamed(arguments[0]);
    auto values = contents(domain);
    if (!values) return fail("Domain (" + domain.printed + ") not found.\nDefaults have not been changed.");
    if (arguments.size() == 1) return store(domain, mac::Dictionary{}) ? 0 : notWritten(domain);
    if (!values->erase(arguments[1])) return missingKey(domain, arguments[1]);
    return store(domain, *values) ? 0 : notWritten(domain);
}

}  // namespace

int main(int argc, char** argv) {
    mac::sim::AdoptMachineFromOwnLocation();
    if (argc < 2) return usage();
    std::string command = argv[1];
    std::vector<std::string> arguments(argv + 2, argv + argc);
    if (command == "read") return read(arguments);
    if (command == "write") return write(arguments);
    if (command == "delete") return remove(arguments);
    return usage();
}
