#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ObjC/NSObject.h"
#include "ObjC/Value.h"

namespace mac {

class DispatchQueue;

class NSNotification : public NSObject {
    MAC_OBJECT(NSNotification)
public:
    static std::shared_ptr<NSNotification> make(std::string name, ObjectRef object = nullptr,
                                                std::optional<Dictionary> userInfo = std::nullopt);
    const std::string& name() const { return name_; }
    const ObjectRef& object() const { return object_; }
    const std::optional<Dictionary>& userInfo() const { return userInfo_; }

private:
    NSNotification(std::string name, ObjectRef object, std::optional<Dictionary> userInfo)
        : name_(std::move(name)), object_(std::move(object)), userInfo_(std::move(userInfo)) {}
    std::string name_;
    ObjectRef object_;
    std::optional<Dictionary> userInfo_;
};

using NotificationBlock = std::function<void(const std::shared_ptr<NSNotification>&)>;

// An in-process notification centre. Selector observers are held weakly (a gone observer is
// skipped); block observers live until their token is removed. Delivery is synchronous on the
// posting thread, in registration order, unless a queue was given.
class NSNotificationCenter : public NSObject {
    MAC_OBJECT(NSNotificationCenter)
public:
    static std::shared_ptr<NSNotificationCenter> make() { return alloc<NSNotificationCenter>(); }
    static std::shared_ptr<NSNotificationCenter> defaultCenter();
    // The centre NSWorkspace's notificationCenter returns.
    static std::shared_ptr<NSNotificationCenter> workspaceCenter();

    // The selector is performed on the observer with the notification as its argument.
    virtual void addObserver(const ObjectRef& observer, const SEL& selector, const std::optional<std::string>& name,
                             const ObjectRef& object);
    virtual ObjectRef addObserverForName(const std::optional<std::string>& name, const ObjectRef& object, DispatchQueue* queue,
                                         NotificationBlock block);
    // Every registration of the observer (or of the token).
    virtual void removeObserver(const NSObject* observer);
    // The observer's registrations for a name (absent: any) and an object (null: any).
    virtual void removeObserver(const NSObject* observer, const std::optional<std::string>& name, const NSObject* object);

    void post(const std::string& name, const ObjectRef& object = nullptr, std::optional<Dictionary> userInfo = std::nullopt);
    virtual void postNotification(const std::shared_ptr<NSNotification>& notification);

    // Drops every registration (a fresh machine; a centre going away).
    virtual void removeAllRegistrations();

    // How many registrations the observer has (for tests of registration bookkeeping).
    std::size_t registrationCount(const NSObject* observer) const;

protected:
    NSNotificationCenter() = default;
    // Hands the notification to every matching registration, on the posting thread.
    void deliver(const std::shared_ptr<NSNotification>& notification);
    // Whether a notification of this name would reach any registration (any object).
    bool observes(const std::string& name) const;

private:
    struct Registration {
        std::weak_ptr<NSObject> observer;
        const NSObject* identity;
        SEL selector;
        ObjectRef token;  // block registrations: the token keeps them alive
        NotificationBlock block;
        DispatchQueue* queue = nullptr;
        std::optional<std::string> name;
        const NSObject* object = nullptr;
    };

    mutable std::mutex mutex_;
    std::vector<Registration> registrations_;
};

}  // namespace mac
