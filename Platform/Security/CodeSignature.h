#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mac {

// The code signature of an application bundle as the simulated machine keeps it: a property list
// at "Contents/_CodeSignature/Signature.plist" with the keys "Identifier" (text), "Authority" (list of
// texts, the certificate chain from the signing certificate up) and "TeamIdentifier" (text, absent
// when not set). No authorities means an ad-hoc signature; no record means the bundle is unsigned.
// The stand-in "/usr/bin/codesign" reports it; installers and tests write it.
struct CodeSignature {
    std::string identifier;
    std::vector<std::string> authorities;
    std::optional<std::string> teamIdentifier;

    bool isAdHoc() const { return authorities.empty(); }

    // The Mac path of the record inside a bundle.
    static std::string recordPath(const std::string& bundleMacPath);
    // Absent when the bundle has no record or one that is damaged (not a dictionary, an identifier
    // that is not a text, an authority that is not a text).
    static std::optional<CodeSignature> read(const std::string& bundleMacPath);
    bool write(const std::string& bundleMacPath) const;
};

}  // namespace mac
