#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "ObjC/URL.h"
#include "ObjC/Value.h"

namespace mac {

enum NSURLBookmarkCreationOptions : std::uint64_t {
    NSURLBookmarkCreationMinimalBookmark = 1ull << 9,
    NSURLBookmarkCreationSuitableForBookmarkFile = 1ull << 10,
    NSURLBookmarkCreationWithSecurityScope = 1ull << 11,
    NSURLBookmarkCreationSecurityScopeAllowOnlyReadAccess = 1ull << 12,
};

enum NSURLBookmarkResolutionOptions : std::uint64_t {
    NSURLBookmarkResolutionWithoutUI = 1ull << 8,
    NSURLBookmarkResolutionWithoutMounting = 1ull << 9,
    NSURLBookmarkResolutionWithSecurityScope = 1ull << 10,
};

// Bookmarks: opaque data naming a file or folder of the machine by its path and by its identity on
// disk (its device and file number), so that it is found again after a move.
//
// bookmarkData (URL.bookmarkData(options:includingResourceValuesForKeys:relativeTo:)): absent, with
// *error set, when the URL is no file URL (NSFileReadUnsupportedSchemeError) or nothing exists at it
// (NSFileReadNoSuchFileError). Resource values and relative URLs are not
// recorded.
std::optional<Data> bookmarkData(const URL& url, std::uint64_t options, const std::vector<std::string>& includingResourceValuesForKeys,
                                 const std::optional<URL>& relativeTo, std::shared_ptr<NSError>* error);

// URL(resolvingBookmarkData:options:relativeTo:bookmarkDataIsStale:): the item the bookmark names.
// Fresh when it is still at its path; stale (*isStale) when it moved (found again by its identity)
// or another item replaced it at its path. Fails with NSFileReadCorruptFileError for data that is
// no bookmark, and NSFileNoSuchFileError when the item is gone. With the security-scope option, a
// bookmark made with a security scope grants the sandbox the item again (Sim/SecurityScope.h).
std::optional<URL> URLByResolvingBookmarkData(const Data& data, std::uint64_t options, const std::optional<URL>& relativeTo, bool* isStale,
                                              std::shared_ptr<NSError>* error);

// True when the sandbox lets the process into the URL's item (granted by an open panel or a
// resolved security-scoped bookmark); the item and everything below it are reachable until the
// matching stop.
bool startAccessingSecurityScopedResource(const URL& url);
void stopAccessingSecurityScopedResource(const URL& url);

}  // namespace mac
