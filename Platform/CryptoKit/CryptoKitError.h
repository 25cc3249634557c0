#pragma once

namespace mac {

// Why a CryptoKit operation failed.
enum class CryptoKitError { incorrectKeySize, incorrectParameterSize, authenticationFailure, underlyingCoreCryptoError };

}  // namespace mac
