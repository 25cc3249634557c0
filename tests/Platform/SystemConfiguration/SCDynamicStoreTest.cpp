#include "SystemConfiguration/SCDynamicStore.h"

#include "SystemConfiguration/UserDatabase.h"
#include "Testing/MachineTest.h"

using namespace mac;

class SCDynamicStoreTest : public test::MachineTest {};

TEST_F(SCDynamicStoreTest, ConsoleUserComesWithIdsFromTheUserDatabase) {
    std::uint32_t uid = 0, gid = 0;
    EXPECT_EQ(SCDynamicStoreCopyConsoleUser(nullptr, &uid, &gid), "tester");
    EXPECT_EQ(uid, 501u);
    EXPECT_EQ(gid, 20u);

    machine().setConsoleUser("loginwindow");
    uid = 7;
    EXPECT_EQ(SCDynamicStoreCopyConsoleUser(nullptr, &uid, nullptr), "loginwindow");
    EXPECT_EQ(uid, 7u);  // not in the user database: left as it was

    machine().setConsoleUser(std::nullopt);
    EXPECT_FALSE(SCDynamicStoreCopyConsoleUser(nullptr, nullptr, nullptr));
}

TEST_F(SCDynamicStoreTest, UserDatabaseFindsUsersByNameAndUid) {
    machine().addUser({"nohome", 502, std::nullopt});
    auto byName = getpwnam("tester");
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->home, "/Users/tester");
    auto byUid = getpwuid(502);
    ASSERT_TRUE(byUid);
    EXPECT_EQ(byUid->name, "nohome");
    EXPECT_FALSE(byUid->home);
    EXPECT_FALSE(getpwnam("nobody-here"));
    EXPECT_FALSE(getpwuid(9999));
}
