#include "OSAKit/NSAppleEventDescriptor.h"

#include <gtest/gtest.h>

using namespace mac;
using D = NSAppleEventDescriptor;

TEST(NSAppleEventDescriptor, ScalarsKeepTheirTypeAndValue) {
    auto text = D::descriptorWithString("Grüße 😀");
    EXPECT_EQ(text->descriptorType(), typeUnicodeText);
    EXPECT_EQ(text->data().size(), 16u);  // UTF-16: six units and a surrogate pair
    EXPECT_EQ(text->stringValue(), "Grüße 😀");
    EXPECT_EQ(D::descriptorWithInt32(-42)->int32Value(), -42);
    EXPECT_TRUE(D::descriptorWithBoolean(true)->booleanValue());
    EXPECT_EQ(D::descriptorWithDouble(2.5)->doubleValue(), 2.5);
    EXPECT_EQ(D::descriptorWithDate(Date{86400.0})->dateValue(), Date{86400.0});
    EXPECT_EQ(D::descriptorWithFileURL(URL::fileURL("/Users/tester/a b.txt"))->fileURLValue()->path(), "/Users/tester/a b.txt");
    EXPECT_EQ(D::descriptorWithTypeCode(cMissingValue)->typeCodeValue(), cMissingValue);
    // Another type's accessor reads as nothing.
    EXPECT_FALSE(D::descriptorWithInt32(1)->stringValue());
    EXPECT_EQ(text->int32Value(), 0);
    EXPECT_EQ(D::nullDescriptor()->descriptorType(), typeNull);
}

TEST(NSAppleEventDescriptor, ListPositionsCountFromOne) {
    auto list = D::listDescriptor();
    list->insertDescriptor(D::descriptorWithInt32(1), 1);
    list->insertDescriptor(D::descriptorWithInt32(3), 0);   // 0 appends
    list->insertDescriptor(D::descriptorWithInt32(2), 2);   // inserts before the second
    list->insertDescriptor(D::descriptorWithInt32(9), 10);  // past the end appends
    ASSERT_EQ(list->numberOfItems(), 4);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(list->descriptorAtIndex(i)->int32Value(), i);
    EXPECT_EQ(list->descriptorAtIndex(4)->int32Value(), 9);
    EXPECT_FALSE(list->descriptorAtIndex(0));
    EXPECT_FALSE(list->descriptorAtIndex(5));
}

TEST(NSAppleEventDescriptor, AnEventCarriesItsTargetAndParameters) {
    auto target = D::descriptorWithDescriptorType(typeProcessSerialNumber, Data{0, 0, 0, 0, 2, 0, 0, 0});
    auto event = D::appleEventWithEventClass(kASAppleScriptSuite, kASSubroutineEvent, target, kAutoGenerateReturnID, kAnyTransactionID);
    event->setParamDescriptor(D::descriptorWithString("greet"), keyASSubroutineName);
    EXPECT_EQ(event->descriptorType(), typeAppleEvent);
    EXPECT_EQ(event->eventClass(), FourCharCodeOf("ascr"));
    EXPECT_EQ(event->eventID(), FourCharCodeOf("psbr"));
    EXPECT_EQ(event->returnID(), -1);
    EXPECT_EQ(event->transactionID(), 0);
    EXPECT_EQ(event->targetDescriptor()->data(), (Data{0, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(event->paramDescriptorForKeyword(FourCharCodeOf("snam"))->stringValue(), "greet");
    EXPECT_FALSE(event->paramDescriptorForKeyword(keyDirectObject));
}

TEST(NSAppleEventDescriptor, AnEmptyTextIsStillAText) {
    auto empty = D::descriptorWithString("");
    EXPECT_EQ(empty->descriptorType(), typeUnicodeText);
    EXPECT_EQ(empty->stringValue(), "");
}
