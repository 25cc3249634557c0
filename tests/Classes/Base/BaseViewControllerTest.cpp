/*
 * Checks that destroying a BaseViewController made with make() logs exactly one line naming the
 * class, its bracketed address and "deinit", with release logging on.
 */
#include "Base/BaseViewController.h"

#include <gtest/gtest.h>

#include "KZCategory/KZLogFixture.h"

using zorvo::BaseViewController;

namespace {
class BaseViewControllerTest : public kz::test::KZLogFixture {};
}  // namespace

TEST_F(BaseViewControllerTest, GoingAwayLogsClassAddressAndDeinit) {
    kz::KZ_LOG_RELEASE = true;
    auto controller = BaseViewController::make();
    char address[32];
    // The address is formatted before reset(), while the pointer is still valid, in the same
    // "[%p]" form the log line must contain.
    std::snprintf(address, sizeof address, "[%p]", static_cast<const void*>(controller.get()));
    controller.reset();
    auto texts = loggedTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(std::string("BaseViewController ") + address + " deinit"), std::string::npos) << texts[0];
}
