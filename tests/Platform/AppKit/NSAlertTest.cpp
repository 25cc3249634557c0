#include "AppKit/NSAlert.h"

#include "Testing/MachineTest.h"

using namespace mac;

namespace {
class NSAlertTest : public test::MachineTest {
protected:
    std::shared_ptr<NSAlert> twoButtons() {
        auto alert = NSAlert::make();
        alert->setAlertStyle(NSAlertStyleCritical);
        alert->setMessageText("Title");
        alert->setInformativeText("Details");
        alert->addButtonWithTitle("Go");
        alert->addButtonWithTitle("Stop");
        return alert;
    }
};
}  // namespace

TEST_F(NSAlertTest, ScriptedAnswersChooseButtonsInOrder) {
    machine().pushModalAnswer(1);
    machine().pushModalAnswer(0);
    EXPECT_EQ(twoButtons()->runModal(), NSAlertSecondButtonReturn);
    EXPECT_EQ(twoButtons()->runModal(), NSAlertFirstButtonReturn);

    auto shown = machine().shownAlerts();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].style, NSAlertStyleCritical);
    EXPECT_EQ(shown[0].messageText, "Title");
    EXPECT_EQ(shown[0].informativeText, "Details");
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Go", "Stop"}));
    EXPECT_EQ(shown[0].response, NSAlertSecondButtonReturn);
}

TEST_F(NSAlertTest, WithoutAUsableAnswerTheDefaultButtonIsChosen) {
    EXPECT_EQ(twoButtons()->runModal(), NSAlertFirstButtonReturn);
    machine().pushModalAnswer(5);
    EXPECT_EQ(twoButtons()->runModal(), NSAlertFirstButtonReturn);
    EXPECT_FALSE(machine().takeModalAnswer());  // the bad answer was used up

    EXPECT_EQ(NSAlert::make()->runModal(), NSAlertFirstButtonReturn);
    EXPECT_EQ(machine().shownAlerts().back().buttons, std::vector<std::string>{"OK"});
}
