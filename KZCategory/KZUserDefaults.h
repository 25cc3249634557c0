#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSUserDefaults.h"

namespace kz {

// One typed front over three kinds of defaults store: the standard defaults, the current app-group
// suite, and further suites added by name. Each kind has the same family of operations, and every
// write ends with a synchronise of the store it touched. A family whose store is missing quietly
// does nothing and reads absent, 0 or false. Main thread only.
class KZUserDefaults {
public:
    using Suite = std::shared_ptr<mac::NSUserDefaults>;

    // The process-wide instance, made on first use and never released.
    static std::shared_ptr<KZUserDefaults> shared();
    // A fresh instance with no group suite and no named suites, so that tests stay independent of
    // each other and of the process-wide instance.
    static std::shared_ptr<KZUserDefaults> make();
    virtual ~KZUserDefaults() = default;

    // The platform's standard defaults, fetched anew at each use.
    virtual Suite userDefaults() const;

    // The standard family.
    virtual void setObject(const mac::Value& value, const std::string& key);
    virtual mac::Value object(const std::string& key) const;
    virtual void removeObject(const std::string& key);
    virtual std::optional<std::string> string(const std::string& key) const;
    virtual std::optional<mac::Array> array(const std::string& key) const;
    virtual std::optional<mac::Dictionary> dictionary(const std::string& key) const;
    virtual std::optional<mac::Data> data(const std::string& key) const;
    virtual void setInteger(std::int64_t value, const std::string& key);
    virtual std::int64_t integer(const std::string& key) const;
    virtual void setFloat(float value, const std::string& key);
    virtual float float_(const std::string& key) const;
    virtual void setDouble(double value, const std::string& key);
    virtual double double_(const std::string& key) const;
    virtual void setBool(bool value, const std::string& key);
    virtual bool bool_(const std::string& key) const;
    virtual void setURL(const std::optional<mac::URL>& url, const std::string& key);
    virtual std::optional<mac::URL> url(const std::string& key) const;
    virtual void setObjectsWithKeys(const mac::Dictionary& values);

    // The current group suite: absent until setGroupName succeeds.
    virtual Suite groupDefaults() const { return groupDefaults_; }

    // A new suite object for the name becomes the group suite, also when the platform refuses the
    // name (the group suite is then absent). An empty name does nothing.
    virtual void setGroupName(const std::string& name);

    // The group family, over groupDefaults().
    virtual void setObjectForGroupKey(const mac::Value& value, const std::string& key);
    virtual mac::Value objectForGroupKey(const std::string& key) const;
    virtual void removeObjectForGroupKey(const std::string& key);
    virtual std::optional<std::string> stringForGroupKey(const std::string& key) const;
    virtual std::optional<mac::Array> arrayForGroupKey(const std::string& key) const;
    virtual std::optional<mac::Dictionary> dictionaryForGroupKey(const std::string& key) const;
    virtual std::optional<mac::Data> dataForGroupKey(const std::string& key) const;
    virtual void setIntegerForGroupKey(std::int64_t value, const std::string& key);
    virtual std::int64_t integerForGroupKey(const std::string& key) const;
    virtual void setFloatForGroupKey(float value, const std::string& key);
    virtual float floatForGroupKey(const std::string& key) const;
    virtual void setDoubleForGroupKey(double value, const std::string& key);
    virtual double doubleForGroupKey(const std::string& key) const;
    virtual void setBoolForGroupKey(bool value, const std::string& key);
    virtual bool boolForGroupKey(const std::string& key) const;
    virtual void setURLForGroupKey(const std::optional<mac::URL>& url, const std::string& key);
    virtual std::optional<mac::URL> urlForGroupKey(const std::string& key) const;
    virtual void setObjectsWithGroupKeys(const mac::Dictionary& values);

    // The suite cached under the name, else a new one cached on success; absent for an empty or
    // refused name. The group suite is not touched.
    virtual Suite addGroup(const std::string& name);
    // Forgets the cached suite; the group suite too when it is that very object.
    virtual void removeGroup(const std::string& name);
    // The cached suite of that name; never creates one.
    virtual Suite groupDefaults(const std::string& name) const;

    // The named-suite family, over groupDefaults(group).
    virtual void setObject(const mac::Value& value, const std::string& group, const std::string& key);
    virtual mac::Value object(const std::string& group, const std::string& key) const;
    virtual void removeObject(const std::string& group, const std::string& key);
    virtual std::optional<std::string> string(const std::string& group, const std::string& key) const;
    virtual std::optional<mac::Array> array(const std::string& group, const std::string& key) const;
    virtual std::optional<mac::Dictionary> dictionary(const std::string& group, const std::string& key) const;
    virtual std::optional<mac::Data> data(const std::string& group, const std::string& key) const;
    virtual void setInteger(std::int64_t value, const std::string& group, const std::string& key);
    virtual std::int64_t integer(const std::string& group, const std::string& key) const;
    virtual void setFloat(float value, const std::string& group, const std::string& key);
    virtual float float_(const std::string& group, const std::string& key) const;
    virtual void setDouble(double value, const std::string& group, const std::string& key);
    virtual double double_(const std::string& group, const std::string& key) const;
    virtual void setBool(bool value, const std::string& group, const std::string& key);
    virtual bool bool_(const std::string& group, const std::string& key) const;
    virtual void setURL(const std::optional<mac::URL>& url, const std::string& group, const std::string& key);
    virtual std::optional<mac::URL> url(const std::string& group, const std::string& key) const;
    virtual void setObjectsWithKeys(const mac::Dictionary& values, const std::string& group);

protected:
    KZUserDefaults() = default;

private:
    Suite groupDefaults_;
    std::map<std::string, Suite> groupDefaultsDict_;
};

}  // namespace kz
