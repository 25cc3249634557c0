#pragma once

namespace mac {

// Whether the user has trusted this process with Accessibility (the machine's permission).
bool AXIsProcessTrusted();

}  // namespace mac
