// Button states, the owner-driven radio button, pop-up items with objects and enabling, label
// colours, and what the scripted user hears of alerts and beeps.
#include "platform/ui/controls/ButtonState.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Alert.h"
#include "platform/ui/window/Application.h"

namespace {

using namespace platform::ui;

TEST(ButtonStateTest, StatesOfBoxesAndRadiosThatOnlyTheirOwnerSwitchOff) {
    QWidget window;
    auto* box = new QCheckBox(&window);
    auto* first = new RadioButton("first", &window);
    auto* second = new RadioButton("second", &window);
    QPushButton plain;
    EXPECT_EQ(buttonState(*box), 0);
    // Any value but 0 means on, so 7 is read back as 1.
    EXPECT_TRUE(setButtonState(*box, 7));
    EXPECT_EQ(buttonState(*box), 1);
    // A push button is a QAbstractButton as well, yet it has no state: reading gives none and
    // setting gives false.
    EXPECT_EQ(buttonState(plain), std::nullopt);
    EXPECT_FALSE(setButtonState(plain, 1));

    // Two radios of one parent are not exclusive, and a click never turns one off.
    first->click();
    second->click();
    EXPECT_EQ(buttonState(*first), 1);
    EXPECT_EQ(buttonState(*second), 1);
    // The button is already on, so this click would turn it off if clicks toggled; nextCheckState
    // sets it on again instead.
    second->click();
    EXPECT_EQ(buttonState(*second), 1);
    // The owner can switch it off because the button is not auto-exclusive.
    EXPECT_TRUE(setButtonState(*first, 0));
    EXPECT_EQ(buttonState(*first), 0);
}

TEST(ButtonStateTest, PopUpItemsCarryObjectsAndAreEnabledOnlyWithAutomaticEnablingOff) {
    PopUpButton popup;
    popup.addItemWithTitle_representedObject("First", "key.first");
    popup.addItemWithTitle_tag("Tagged", 4);
    EXPECT_EQ(popup.representedObjectAtIndex(0), "key.first");
    // Item 1 exists but was added with a tag and no object, while index 2 is past the end; both
    // give none.
    EXPECT_EQ(popup.representedObjectAtIndex(1), std::nullopt);
    EXPECT_EQ(popup.representedObjectAtIndex(2), std::nullopt);
    EXPECT_TRUE(popup.autoenablesItems());
    // With automatic enabling on, the request is refused and the item stays as it was.
    EXPECT_FALSE(popup.setItemEnabled_atIndex(false, 0));
    EXPECT_TRUE(popup.isItemEnabledAtIndex(0));
    popup.setAutoenablesItems(false);
    EXPECT_TRUE(popup.setItemEnabled_atIndex(false, 0));
    EXPECT_FALSE(popup.isItemEnabledAtIndex(0));
    // Automatic enabling is off here, so the refusal comes from the index: the menu has two items.
    EXPECT_FALSE(popup.setItemEnabled_atIndex(false, 5));
    // Turned on again, every item is enabled.
    popup.setAutoenablesItems(true);
    EXPECT_TRUE(popup.isItemEnabledAtIndex(0));
}

TEST(ButtonStateTest, LabelColoursHoldEnabledOrNot) {
    QLabel label("text");
    setTextColor(label, disabledControlTextColor());
    // The colour is set before the label is disabled, so it has to be in the disabled group
    // already.
    label.setEnabled(false);
    // The palette is asked directly because textColor reads the active group.
    EXPECT_EQ(label.palette().color(QPalette::Disabled, QPalette::WindowText),
              disabledControlTextColor());
    setTextColor(label, controlTextColor());
    EXPECT_EQ(textColor(label), controlTextColor());
}

TEST(ButtonStateTest, TheScriptedUserSeesTheAlertsIconAndStyleAndCountsBeeps) {
    platform::ui::testing::ScriptedUser user;
    Alert alert;
    alert.setInformativeText("Too long");
    alert.setIconPath("/nowhere/AlertIcon.png");
    alert.addButtonWithTitle("OK");
    // The answer is queued first, since runModal does not return until the alert is answered.
    user.answerNextAlertWithButton("OK");
    EXPECT_EQ(alert.runModal(), AlertFirstButtonReturn);
    ASSERT_EQ(user.shownAlerts().size(), 1u);
    EXPECT_EQ(user.shownAlerts()[0].iconPath, "/nowhere/AlertIcon.png");
    // No message text was set, and the informative text does not stand in for it.
    EXPECT_EQ(user.shownAlerts()[0].message, "");
    // The test sets no style, so a new alert counts as a warning.
    EXPECT_TRUE(user.shownAlerts()[0].warningStyle);
    beep();
    beep();
    EXPECT_EQ(user.beeps(), 2u);
}

}  // namespace
