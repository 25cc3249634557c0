#include "Carbon/MacTypes.h"

#include <gtest/gtest.h>

// Both families of codes in one source: each header must take the one definition of the codes
// from the same place, or this file does not compile.
#include "Carbon/CarbonEvents.h"
#include "OSAKit/NSAppleEventDescriptor.h"

using namespace mac;

TEST(MacTypes, FourCharacterCodesReadTheirBytesFirstToLast) {
    static_assert(FourCharCodeOf("ascr") == 0x61736372);
    static_assert(kEventClassKeyboard == FourCharCodeOf("keyb"));
    EXPECT_EQ(FourCharCodeOf("psn "), 0x70736e20u);
    EXPECT_EQ(FourCharCodeOf("\xff\x01\x80\x7f"), 0xff01807fu) << "high bytes are not sign-extended";
    EXPECT_EQ(kEventParamDirectObject, keyDirectObject) << "the direct object is '----' to both managers";
}
