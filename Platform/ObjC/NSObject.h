#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ObjC/ObjCClass.h"
#include "ObjC/Value.h"

namespace mac {

enum NSKeyValueObservingOptions : std::uint64_t {
    NSKeyValueObservingOptionNew = 0x01,
    NSKeyValueObservingOptionOld = 0x02,
};

// Keys of a key-value change dictionary.
inline constexpr const char* NSKeyValueChangeKindKey = "kind";
inline constexpr const char* NSKeyValueChangeNewKey = "new";
inline constexpr const char* NSKeyValueChangeOldKey = "old";
inline constexpr const char* NSKeyValueChangeIndexesKey = "indexes";  // a list of whole numbers, ascending
// Kinds of change.
inline constexpr std::int64_t NSKeyValueChangeSetting = 1;
inline constexpr std::int64_t NSKeyValueChangeInsertion = 2;
inline constexpr std::int64_t NSKeyValueChangeRemoval = 3;
inline constexpr std::int64_t NSKeyValueChangeReplacement = 4;

// The root of every object-runtime class. Objects live in shared_ptrs made by factories; the
// runtime record (class name, ivars, methods) comes from objcClass().
class NSObject : public std::enable_shared_from_this<NSObject> {
public:
    virtual ~NSObject();
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;

    static std::shared_ptr<NSObject> make() { return alloc<NSObject>(); }

    static ObjCClass& classObject();
    virtual ObjCClass& objcClass() const { return classObject(); }
    bool isKindOfClass(const ObjCClass& cls) const { return objcClass().isSubclassOf(&cls); }

    virtual std::string description() const;
    virtual bool isEqual(const NSObject* other) const { return other == this; }
    virtual std::size_t hash() const { return reinterpret_cast<std::uintptr_t>(this); }

    // Selectors, dispatched through the class's method table.
    bool respondsToSelector(const SEL& selector) const { return objcClass().respondsTo(selector); }
    // Performs the selector with one argument; the absent value when the class does not respond.
    Value performSelector(const SEL& selector, const Value& argument = {});

    // Associated objects: a side table of values per object, keyed by address. Assigning an empty
    // std::any removes the entry. Reads return a copy, so nothing points into the table once its
    // lock is released; a change is a read, then a set.
    void setAssociatedObject(const void* key, std::any value);
    std::any associatedObject(const void* key);
    // The value under `key` when it holds a T.
    template <class T>
    std::optional<T> associated(const void* key) {
        std::any a = associatedObject(key);
        if (T* value = std::any_cast<T>(&a)) return std::move(*value);
        return std::nullopt;
    }

    // Key-value coding over the class's declared ivars.
    Value valueForKey(const std::string& key) const;
    bool setValueForKey(const Value& value, const std::string& key);

    // Key-value observing. Observers are held weakly. Removal of a registration that does not exist
    // reports false (macOS raises; nothing here throws).
    void addObserver(const std::shared_ptr<NSObject>& observer, const std::string& keyPath, std::uint64_t options, void* context);
    bool removeObserver(const NSObject* observer, const std::string& keyPath);
    virtual void observeValueForKeyPath(const std::optional<std::string>& keyPath, const std::shared_ptr<NSObject>& object,
                                        const Dictionary& change, void* context);
    void willChangeValueForKey(const std::string& key);
    void didChangeValueForKey(const std::string& key);
    // Runs `mutate` between the will- and did-change announcements of `key`.
    template <class F>
    void changeValueForKey(const std::string& key, F&& mutate) {
        willChangeValueForKey(key);
        mutate();
        didChangeValueForKey(key);
    }
    // To-many changes of the list under `key`: the elements at `indexes` (ascending) are inserted,
    // removed or replaced. The change carries only those elements: the old ones (removal,
    // replacement) and the new ones (insertion, replacement), with the indexes.
    void willChangeValuesAtIndexes(std::int64_t kind, const std::vector<std::size_t>& indexes, const std::string& key);
    void didChangeValuesAtIndexes(std::int64_t kind, const std::vector<std::size_t>& indexes, const std::string& key);
    template <class F>
    void changeValuesAtIndexes(std::int64_t kind, const std::vector<std::size_t>& indexes, const std::string& key, F&& mutate) {
        willChangeValuesAtIndexes(kind, indexes, key);
        mutate();
        didChangeValuesAtIndexes(kind, indexes, key);
    }

protected:
    NSObject() = default;

    template <class T, class... Args>
    static std::shared_ptr<T> alloc(Args&&... args) {
        return std::shared_ptr<T>(new T(std::forward<Args>(args)...));
    }

    template <class T>
    std::shared_ptr<T> self() {
        return std::static_pointer_cast<T>(shared_from_this());
    }
    template <class T>
    std::weak_ptr<T> weakSelf() {
        return std::static_pointer_cast<T>(shared_from_this());
    }

private:
    struct Observation {
        std::weak_ptr<NSObject> observer;
        const NSObject* identity;
        std::string keyPath;
        std::uint64_t options;
        void* context;
    };

    std::mutex associatedMutex_;
    std::map<const void*, std::any> associated_;
    std::recursive_mutex kvoMutex_;
    std::vector<Observation> observations_;
    // A change announced and not yet done: what the key held before it.
    struct PendingChange {
        std::int64_t kind;
        std::vector<std::size_t> indexes;
        Value old;
    };
    void didChange(const std::string& key, std::int64_t kind);
    std::map<std::string, std::vector<PendingChange>> pending_;
};

using ObjectRef = std::shared_ptr<NSObject>;

}  // namespace mac

// Inside the body of an NSObject subclass: its runtime record and access for the factories.
#define MAC_OBJECT(Name)                                                   \
    friend class ::mac::NSObject;                                          \
                                                                           \
public:                                                                    \
    static ::mac::ObjCClass& classObject();                                \
    ::mac::ObjCClass& objcClass() const override { return classObject(); } \
                                                                           \
private:
