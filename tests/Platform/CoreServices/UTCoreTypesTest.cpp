#include "CoreServices/UTCoreTypes.h"

#include <gtest/gtest.h>

#include "Testing/MachineTest.h"
#include "UniformTypeIdentifiers/UTType.h"

using namespace mac;

class UTCoreTypesTest : public test::MachineTest {};

TEST_F(UTCoreTypesTest, TheSameTableAsUniformTypes) {
    EXPECT_EQ(UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, "png", std::nullopt), "public.png");
    EXPECT_EQ(UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, "txt", kUTTypeData), "public.plain-text");
    auto unknown = UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, "zzz", std::nullopt);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(*unknown, UTType::typeWithFilenameExtension("zzz")->identifier());
    EXPECT_TRUE(UTTypeConformsTo(*unknown, kUTTypeData));
    EXPECT_FALSE(UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, "", std::nullopt));
    EXPECT_TRUE(UTTypeConformsTo("public.png", "public.image"));
    EXPECT_FALSE(UTTypeConformsTo("public.png", "public.text"));
}
