#include "AppKit/NSButton.h"

#include "AppKit/NSApplication.h"
#include "AppKit/NSWindow.h"
#include "Foundation/NSUserDefaults.h"
#include "Testing/AppKitTest.h"

using namespace mac;

using NSButtonTest = test::AppKitTest;

TEST_F(NSButtonTest, ButtonsTakeTheFocusOnlyWithFullKeyboardAccess) {
    auto window = makeWindow(CGRect::make(100, 100, 200, 100));
    auto button = NSButton::buttonWithTitle("Go", nullptr, {});
    window->contentView()->addSubview(button);
    struct Case {
        std::optional<Value> mode;  // the global "AppleKeyboardUIMode"; none: unset
        bool enabled;
        bool focused;
    };
    const Case cases[] = {{std::nullopt, true, false}, {Value(0), true, false}, {Value(2), true, true}, {Value(3), true, true}, {Value(2), false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode ? c.mode->description() : "unset");
        Dictionary global;
        if (c.mode) global.set("AppleKeyboardUIMode", *c.mode);
        NSUserDefaults::standardUserDefaults()->setPersistentDomain(global, NSGlobalDomain);
        button->setEnabled(c.enabled);
        window->makeFirstResponder(nullptr);
        EXPECT_EQ(window->makeFirstResponder(button), c.focused);
        EXPECT_EQ(window->firstResponder() == button, c.focused);
    }
}

TEST_F(NSButtonTest, AStyledTitleKeepsItsFontAndColourUntilAPlainOneReplacesIt) {
    auto button = NSButton::buttonWithTitle("Plain", nullptr, {});
    CGSize plain = button->cell()->cellSize();
    auto font = NSFont::boldSystemFontOfSize(30);
    button->setAttributedTitle(NSAttributedString("Plain", font, NSColor::redColor()));
    EXPECT_EQ(button->title(), "Plain");
    EXPECT_EQ(button->attributedTitle().font(), font);
    EXPECT_EQ(button->attributedTitle().foregroundColor(), NSColor::redColor());
    EXPECT_GT(button->cell()->cellSize().height, plain.height);  // measured in its own font
    button->setTitle("Plain");
    EXPECT_NE(button->attributedTitle().font(), font);
    EXPECT_EQ(button->cell()->cellSize(), plain);
}
