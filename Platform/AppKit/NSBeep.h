#pragma once

namespace mac {

// Plays the system's alert sound, as a key that nobody takes does.
void NSBeep();

}  // namespace mac
