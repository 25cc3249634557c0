// Type identifiers and file-name extensions from outside (file names, Info.plist declarations): a
// dynamic identifier made for any extension reads back as that extension, and no identifier, "dyn."
// or not, breaks the lookups.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Foundation/UTTypeRegistry.h"
#include "FuzzTarget.h"

ZORVO_FUZZ_TARGET(TypeIdentifier) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto types = mac::UTTypeRegistry::shared();
    types->declaration(text);
    types->conforms(text, "public.data");
    types->conforms("dyn.a" + text, text);
    types->isPackageName("x." + text);
    auto type = types->typeForTag(mac::UTTagClassFilenameExtension, text, "public.folder");
    if (text.empty() != !type) std::abort();
    if (type && type->dynamic) {
        auto back = types->declaration(type->identifier);
        if (!back || back->tags[mac::UTTagClassFilenameExtension] != std::vector<std::string>{text}) std::abort();
        if (!types->conforms(type->identifier, "public.directory")) std::abort();
    }
    return 0;
}
