#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSNotificationCenter.h"

namespace kz {

// Closure observation for any object on the three centres: the process's default centre, the
// distributed centre of the user's processes and the workspace's centre. Each object keeps one table
// per centre from name to closure; the latest closure for a name wins, while every add call makes
// one more registration with the centre.
using NotificationHandler = mac::NotificationBlock;

// The default centre; the receiver is the notification's object.
void postNotification(const mac::ObjectRef& object, const std::string& name,
                      const std::optional<mac::Dictionary>& userInfo = std::nullopt);
void addNotification(const mac::ObjectRef& object, const std::string& name, NotificationHandler handler);
void removeNotification(const mac::ObjectRef& object, const std::string& name);
void removeAllNotifications(const mac::ObjectRef& object);

// The distributed centre; the post ignores the receiver and is delivered immediately.
void postDistributedNotification(const mac::ObjectRef& object, const std::string& name,
                                 const std::optional<mac::Dictionary>& userInfo = std::nullopt);
void addDistributedNotification(const mac::ObjectRef& object, const std::string& name, NotificationHandler handler);
void removeDistributedNotification(const mac::ObjectRef& object, const std::string& name);
void removeAllDistributedNotifications(const mac::ObjectRef& object);

// The workspace's centre; the receiver is the notification's object.
void postWorkspaceNotification(const mac::ObjectRef& object, const std::string& name,
                               const std::optional<mac::Dictionary>& userInfo = std::nullopt);
void addWorkspaceNotification(const mac::ObjectRef& object, const std::string& name, NotificationHandler handler);
void removeWorkspaceNotification(const mac::ObjectRef& object, const std::string& name);
void removeAllWorkspaceNotifications(const mac::ObjectRef& object);

}  // namespace kz
