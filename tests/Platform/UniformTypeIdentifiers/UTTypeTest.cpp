#include "UniformTypeIdentifiers/UTType.h"

#include <gtest/gtest.h>

#include "Testing/MachineTest.h"

using namespace mac;

class UTTypeTest : public test::MachineTest {};

TEST_F(UTTypeTest, TypesOfExtensionsAndIdentifiers) {
    auto text = UTType::typeWithFilenameExtension("txt");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, UTType::plainText());
    EXPECT_TRUE(text->isDeclared());
    EXPECT_TRUE(text->conformsToType(UTType::text()));
    EXPECT_TRUE(text->conformsToType(UTType::data()));
    EXPECT_FALSE(text->conformsToType(UTType::image()));
    EXPECT_EQ(UTType::png().preferredFilenameExtension(), "png");
    EXPECT_EQ(UTType::jpeg().preferredFilenameExtension(), "jpeg");
    EXPECT_FALSE(UTType::data().preferredFilenameExtension());

    auto app = UTType::typeWithFilenameExtension("app", UTType::directory());
    EXPECT_EQ(*app, UTType::applicationBundle());
    EXPECT_TRUE(app->conformsToType(UTType::package()));
    EXPECT_TRUE(UTType::typeWithFilenameExtension("app")->isDynamic());  // not as data

    auto unknown = UTType::typeWithFilenameExtension("zzz");
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->isDynamic());
    EXPECT_TRUE(unknown->conformsToType(UTType::data()));
    EXPECT_EQ(unknown->preferredFilenameExtension(), "zzz");
    EXPECT_EQ(UTType::make(unknown->identifier()), unknown);
    EXPECT_FALSE(UTType::typeWithFilenameExtension(""));

    EXPECT_EQ(UTType::make("Public.JSON"), UTType::json());
    EXPECT_FALSE(UTType::make("com.example.nothing"));
    EXPECT_TRUE(UTType::folder().conformsToType(UTType::directory()));
    EXPECT_TRUE(UTType::pdf().conformsToType(UTType::content()));
    EXPECT_TRUE(UTType::bundle().conformsToType(UTType::item()));
    EXPECT_TRUE(UTType::applicationBundle().conformsToType(UTType::application()));
}
