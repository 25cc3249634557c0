/*
 * Holds the string names by which Accessibility attributes, actions, notifications, roles and
 * subroles are asked for, plus the bit values of menu-item shortcut modifiers. AXNotifier.cpp
 * posts these notification names and AXObserver.cpp accepts them in AXObserverAddNotification. A
 * registration matches a notice by comparing these strings, so a name spelled any other way is
 * refused as unsupported. Each constant is an inline constexpr pointer, so it has one definition
 * across all translation units.
 */
#pragma once

namespace mac {

// Attribute, action, notification, role and subrole names, spelled as macOS spells them.

// Attributes.
inline constexpr const char* kAXRoleAttribute = "AXRole";
inline constexpr const char* kAXSubroleAttribute = "AXSubrole";
inline constexpr const char* kAXTitleAttribute = "AXTitle";
inline constexpr const char* kAXParentAttribute = "AXParent";
inline constexpr const char* kAXChildrenAttribute = "AXChildren";
inline constexpr const char* kAXEnabledAttribute = "AXEnabled";
inline constexpr const char* kAXPositionAttribute = "AXPosition";  // window-server coordinates (y down)
inline constexpr const char* kAXSizeAttribute = "AXSize";
inline constexpr const char* kAXFocusedAttribute = "AXFocused";
inline constexpr const char* kAXMainAttribute = "AXMain";
inline constexpr const char* kAXMinimizedAttribute = "AXMinimized";
inline constexpr const char* kAXFullScreenAttribute = "AXFullScreen";
// Each button attribute is spelled the same as its subrole below, "AXCloseButton" for both, for
// example; only the constant's name tells which one is meant.
inline constexpr const char* kAXCloseButtonAttribute = "AXCloseButton";
inline constexpr const char* kAXMinimizeButtonAttribute = "AXMinimizeButton";
inline constexpr const char* kAXFullScreenButtonAttribute = "AXFullScreenButton";
// A closed window leaves this list, as the notice order in AXObserver.h states.
inline constexpr const char* kAXWindowsAttribute = "AXWindows";
inline constexpr const char* kAXFocusedWindowAttribute = "AXFocusedWindow";
inline constexpr const char* kAXMainWindowAttribute = "AXMainWindow";
inline constexpr const char* kAXMenuBarAttribute = "AXMenuBar";
inline constexpr const char* kAXHiddenAttribute = "AXHidden";
inline constexpr const char* kAXFrontmostAttribute = "AXFrontmost";
inline constexpr const char* kAXMenuItemCmdCharAttribute = "AXMenuItemCmdChar";
// The value of this attribute is a combination of the kAXMenuItemModifier bits at the end of this
// file.
inline constexpr const char* kAXMenuItemCmdModifiersAttribute = "AXMenuItemCmdModifiers";

// Actions.
inline constexpr const char* kAXRaiseAction = "AXRaise";
inline constexpr const char* kAXPressAction = "AXPress";

// Notifications.
inline constexpr const char* kAXWindowCreatedNotification = "AXWindowCreated";
// Deactivated and activated come as a pair, the old application first, and only when the frontmost
// pid differs between two snapshots.
inline constexpr const char* kAXApplicationActivatedNotification = "AXApplicationActivated";
inline constexpr const char* kAXApplicationDeactivatedNotification = "AXApplicationDeactivated";
inline constexpr const char* kAXMainWindowChangedNotification = "AXMainWindowChanged";
inline constexpr const char* kAXFocusedWindowChangedNotification = "AXFocusedWindowChanged";
inline constexpr const char* kAXApplicationHiddenNotification = "AXApplicationHidden";
inline constexpr const char* kAXApplicationShownNotification = "AXApplicationShown";
// Moved and resized are separate notices: a window whose origin and size both change gets both,
// moved first.
inline constexpr const char* kAXWindowMovedNotification = "AXWindowMoved";
inline constexpr const char* kAXWindowResizedNotification = "AXWindowResized";
inline constexpr const char* kAXTitleChangedNotification = "AXTitleChanged";
inline constexpr const char* kAXWindowMiniaturizedNotification = "AXWindowMiniaturized";
inline constexpr const char* kAXWindowDeminiaturizedNotification = "AXWindowDeminiaturized";
// This is the only name an element that is neither an application nor a window may register for.
inline constexpr const char* kAXUIElementDestroyedNotification = "AXUIElementDestroyed";

// Roles and subroles.
inline constexpr const char* kAXApplicationRole = "AXApplication";
// A window's subrole refines this role, and the title-bar buttons share the button role while
// differing by subrole.
inline constexpr const char* kAXWindowRole = "AXWindow";
inline constexpr const char* kAXButtonRole = "AXButton";
inline constexpr const char* kAXMenuBarRole = "AXMenuBar";
inline constexpr const char* kAXMenuBarItemRole = "AXMenuBarItem";
inline constexpr const char* kAXMenuRole = "AXMenu";
inline constexpr const char* kAXMenuItemRole = "AXMenuItem";
inline constexpr const char* kAXStandardWindowSubrole = "AXStandardWindow";
inline constexpr const char* kAXCloseButtonSubrole = "AXCloseButton";
inline constexpr const char* kAXMinimizeButtonSubrole = "AXMinimizeButton";
inline constexpr const char* kAXFullScreenButtonSubrole = "AXFullScreenButton";

// Menu-item modifier codes: 0 is Command alone; the bits add Shift, Option, Control, or take
// Command away.
inline constexpr long long kAXMenuItemModifierNone = 0;
// The bits combine by or: Shift with Option over Command gives 1 | 2 = 3, and Control without
// Command gives 4 | 8 = 12.
inline constexpr long long kAXMenuItemModifierShift = 1 << 0;
inline constexpr long long kAXMenuItemModifierOption = 1 << 1;
inline constexpr long long kAXMenuItemModifierControl = 1 << 2;
// This is the one bit that takes a key away, so 0 means Command alone, while 8 means no modifier
// at all.
inline constexpr long long kAXMenuItemModifierNoCommand = 1 << 3;

}  // namespace mac
