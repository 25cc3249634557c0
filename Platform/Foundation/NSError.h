#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ObjC/NSObject.h"
#include "ObjC/Value.h"

namespace mac {

inline constexpr const char* NSCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char* NSOSStatusErrorDomain = "NSOSStatusErrorDomain";
inline constexpr const char* NSLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr const char* NSInvalidValueKey = "NSInvalidValue";

// Codes of NSCocoaErrorDomain.
inline constexpr std::int64_t NSFileNoSuchFileError = 4;
inline constexpr std::int64_t NSFileReadNoPermissionError = 257;
inline constexpr std::int64_t NSFileReadInvalidFileNameError = 258;
inline constexpr std::int64_t NSFileReadCorruptFileError = 259;
inline constexpr std::int64_t NSFileReadNoSuchFileError = 260;
inline constexpr std::int64_t NSFileReadUnsupportedSchemeError = 262;
inline constexpr std::int64_t NSFileWriteUnknownError = 512;
inline constexpr std::int64_t NSFileWriteFileExistsError = 516;
inline constexpr std::int64_t NSFormattingError = 2048;

// An error as the frameworks report it: a domain, a code and optional details.
class NSError : public NSObject {
    MAC_OBJECT(NSError)
public:
    static std::shared_ptr<NSError> make(std::string domain, std::int64_t code, std::optional<Dictionary> userInfo = std::nullopt) {
        return alloc<NSError>(std::move(domain), code, std::move(userInfo));
    }

    const std::string& domain() const { return domain_; }
    std::int64_t code() const { return code_; }
    const std::optional<Dictionary>& userInfo() const { return userInfo_; }
    // The description in the details, else Foundation's generic sentence naming domain and code.
    std::string localizedDescription() const;
    // As Foundation prints an error: Error Domain=NSCocoaErrorDomain Code=4 "The file doesn’t exist."
    std::string description() const override;

private:
    NSError(std::string domain, std::int64_t code, std::optional<Dictionary> userInfo)
        : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)) {}
    std::string domain_;
    std::int64_t code_;
    std::optional<Dictionary> userInfo_;
};

}  // namespace mac
