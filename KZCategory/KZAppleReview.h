#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ObjC/Date.h"

namespace kz {

// A window of time the application names (for example the days a new version is under store
// review), and whether now lies inside it. The window lives in memory only: set it at every launch.
class KZAppleReview {
public:
    KZAppleReview() = default;
    virtual ~KZAppleReview() = default;

    virtual std::optional<mac::Date> beginDate() const { return beginDate_; }
    virtual void setBeginDate(std::optional<mac::Date> date) { beginDate_ = date; }
    virtual std::optional<mac::Date> endDate() const { return endDate_; }
    virtual void setEndDate(std::optional<mac::Date> date) { endDate_ = date; }

    // Two texts "yyyy-MM-dd HH:mm:ss" in the time zone "Asia/Shanghai"; each replaces its date, and
    // one that does not read clears it.
    static void set(const std::string& begin, const std::string& end);
    // Strictly after the begin and strictly before the end; false while either date is absent.
    static bool isReviewing();

private:
    static std::shared_ptr<KZAppleReview> shared();

    std::optional<mac::Date> beginDate_;
    std::optional<mac::Date> endDate_;
};

}  // namespace kz
