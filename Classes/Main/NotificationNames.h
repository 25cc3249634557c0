#pragma once

namespace zorvo {

// The notices that cross between the tool, the main application "Zorvo" and the preferences
// application. None of them carries a payload that is read.

// From the preferences application, over the distributed centre.
inline constexpr const char* NSNotificationNamePreferencesConfigChanged_Zorvo = "NSNotificationNamePreferencesConfigChanged_Zorvo";
inline constexpr const char* NSNotificationNameHotkeyChanged_Zorvo = "NSNotificationNameHotkeyChanged_Zorvo";
inline constexpr const char* NSNotificationNameLanguageChanged_Zorvo = "NSNotificationNameLanguageChanged_Zorvo";
inline constexpr const char* NSNotificationNamePreferencesAppQuit_Zorvo = "NSNotificationNamePreferencesAppQuit_Zorvo";
// From the main application, over the Core Foundation registry.
inline constexpr const char* NSNotificationNameMainAppQuit_Zorvo = "NSNotificationNameMainAppQuit_Zorvo";
inline constexpr const char* NSNotificationNameTellToolAppQuit_Zorvo = "NSNotificationNameTellToolAppQuit_Zorvo";
// From the tool: quitting from the permission window (registry), and the page for a running
// preferences application (distributed centre).
inline constexpr const char* NSNotificationNameToolAppQuit_Zorvo = "NSNotificationNameToolAppQuit_Zorvo";
inline constexpr const char* NSNotificationNamePreferencesChangeIndex_Zorvo = "NSNotificationNamePreferencesChangeIndex_Zorvo";

// Identities shared with the sibling applications.
inline constexpr const char* kZorvoMainAppBundleIdentifier = "cn.mirelon.Zorvo";
inline constexpr const char* kZorvoPreferencesBundleIdentifier = "cn.mirelon.Zorvo.Preferences";
inline constexpr const char* kZorvoGroupName = "H2RVT9NB5W.group.cn.mirelon.Zorvo";

}  // namespace zorvo
