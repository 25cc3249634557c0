#include "KZAppleReview.h"

#include "KZKit/Date+KZ.h"
#include "ObjC/SharedInstance.h"

namespace kz {

namespace {
constexpr const char* kFormat = "yyyy-MM-dd HH:mm:ss";
}  // namespace

std::shared_ptr<KZAppleReview> KZAppleReview::shared() {
    static const mac::SharedInstance<KZAppleReview> instance([] { return std::make_shared<KZAppleReview>(); });
    return instance.get();
}

void KZAppleReview::set(const std::string& begin, const std::string& end) {
    auto review = shared();
    review->setBeginDate(date(begin, kFormat, true));
    review->setEndDate(date(end, kFormat, true));
}

bool KZAppleReview::isReviewing() {
    auto review = shared();
    auto begin = review->beginDate(), end = review->endDate();
    if (!begin || !end) return false;
    mac::Date now = mac::Date::now();
    return *begin < now && now < *end;
}

}  // namespace kz
