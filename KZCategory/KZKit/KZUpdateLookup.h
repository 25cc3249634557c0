#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "ObjC/Value.h"

namespace kz {

// What the store's lookup answer says about the application.
struct KZUpdateLookup {
    enum class Kind {
        unreadable,    // not JSON at all (`error` says why)
        notAnObject,   // JSON, but its top level is no object
        nothingNewer,  // an object without a usable offer, or one no newer than this version
        newer,         // the store offers `version`, newer than `appVersion`
    };
    Kind kind = Kind::unreadable;
    std::string error;  // why the answer is unreadable; empty otherwise
    std::string version;
    std::string releaseNotes;  // empty when the store gives none
    std::string appVersion;

    // The store answers a lookup of one application in some kilobytes: an answer larger than this,
    // or of more values, is not read (unreadable, `error` says which bound it passed).
    static constexpr std::size_t kMaxAnswerBytes = std::size_t{1} << 20;
    static constexpr std::size_t kMaxAnswerValues = std::size_t{1} << 16;

    // Reads an answer against this application's "CFBundleShortVersionString" (absent when the
    // bundle has none, which makes no offer usable).
    static KZUpdateLookup read(const mac::Data& answer, const std::optional<std::string>& appVersion);
};

}  // namespace kz
