#include "app/AddDeviceDialog.h"
#include "app/GuiTestHelpers.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
/** The dialog on the desktop, so that its fields can take the keyboard focus. */
struct AddDeviceDialogTest : public ::testing::Test
{
    AddDeviceDialog dialog;

    AddDeviceDialogTest()
    {
        dialog.addToDesktop (0);
        dialog.setVisible (true);
    }

    ~AddDeviceDialogTest() override
    {
        dialog.removeFromDesktop();
    }

    NumericLabel& field (int i) { return dialog.getAddressComponent().getField (i); }

    /** Types into field i as a user would: open its editor, type, press Return. */
    void type (int i, const juce::String& text)
    {
        field (i).showEditor();
        auto* editor = field (i).getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setHighlightedRegion ({ 0, editor->getTotalNumChars() });
        editor->insertTextAtCaret (text);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

        // The editor hands Return to its label through a posted message.
        zvktest::pumpFor (30);
    }

    int fieldWithFocus()
    {
        for (int i = 0; i < 4; ++i)
            if (field (i).hasKeyboardFocus (true))
                return i;

        return -1;
    }

    int fieldBeingEdited()
    {
        for (int i = 0; i < 4; ++i)
            if (field (i).isBeingEdited())
                return i;

        return -1;
    }
};
}

//==============================================================================
TEST_F (AddDeviceDialogTest, IsNamedSizedAndLaidOutAsSpecifiedWithAddDisabled)
{
    EXPECT_EQ (dialog.getName(), "AddDeviceDialog");
    EXPECT_EQ (dialog.getWidth(), 300);
    EXPECT_EQ (dialog.getHeight(), 90);
    EXPECT_EQ (dialog.getAddressComponent().getName(), "IP");
    EXPECT_EQ (dialog.getAddressComponent().getBounds(), juce::Rectangle<int> (20, 20, 260, 20));
    EXPECT_EQ (dialog.getAddButton().getBounds(), juce::Rectangle<int> (220, 60, 60, 24));
    EXPECT_EQ (dialog.getCancelButton().getBounds(), juce::Rectangle<int> (20, 60, 100, 24));
    EXPECT_FALSE (dialog.getAddButton().isEnabled());
    EXPECT_TRUE (dialog.getCancelButton().isEnabled());

    // q = 260 / 4 = 65; each field is 4 narrower than its quarter.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (field (i).getBounds(), juce::Rectangle<int> (i * 65, 0, 61, 20));
}

TEST_F (AddDeviceDialogTest, CommittedOctetsAreClearedOrPassTheFocusOn)
{
    const struct
    {
        int index;
        const char* typed;
        const char* kept;   // the field's text afterwards
        int focusAfter;   // the field that has the keyboard focus afterwards, -1 for none
        bool editing;   // that field's editor is open again
        // clang-format off
    } cases[] = {
        { 0, "300",  "",    0, true },     // too large: cleared, edited again
        { 0, "10",   "10",  1, true },     // valid: on to the next field
        { 0, "0",    "0",   1, true },
        { 0, "255",  "255", 1, true },
        { 0, "256",  "",    0, true },
        { 0, "1234", "123", 1, true },     // the editor takes three digits at most
        { 1, "999",  "",    1, true },
        { 2, "7",    "7",   3, true },
        { 3, "300",  "",    3, true },     // the last field is cleared too
        { 3, "42",   "42",  -1, false },   // a valid last field moves nothing
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.index) + ": '" + c.typed + "'");

        for (int i = 0; i < 4; ++i)
            field (i).setText ({}, juce::dontSendNotification);

        type (c.index, c.typed);

        EXPECT_EQ (field (c.index).getText(), juce::String (c.kept));
        EXPECT_EQ (fieldWithFocus(), c.focusAfter);
        EXPECT_EQ (fieldBeingEdited(), c.editing ? c.focusAfter : -1);

        if (c.focusAfter >= 0)
            field (c.focusAfter).hideEditor (true);
    }
}

TEST_F (AddDeviceDialogTest, LettersNeverReachAField)
{
    type (0, "1a2");
    EXPECT_EQ (field (0).getText(), "12");
}

TEST_F (AddDeviceDialogTest, AddIsEnabledExactlyWhileAllFourOctetsAreValid)
{
    // clang-format off
    const struct { const char* octets[4]; bool enabled; const char* address; } cases[] = {
        { { "192", "168", "1", "20" }, true,  "192.168.1.20" },
        { { "192", "168", "1", "" },   false, "" },
        { { "",    "168", "1", "20" }, false, "" },
        { { "0",   "0",   "0", "0" },  true,  "0.0.0.0" },
        { { "10",  "300", "1", "2" },  false, "" },      // 300 is cleared as typed
        { { "010", "001", "1", "2" },  true,  "10.1.1.2" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::StringArray (c.octets, 4).joinIntoString ("."));

        for (int i = 0; i < 4; ++i)
            field (i).setText ({}, juce::dontSendNotification);

        for (int i = 0; i < 4; ++i)
            if (juce::String (c.octets[i]).isNotEmpty())
                type (i, c.octets[i]);

        // Whatever was left open: closing it unchanged commits nothing.
        for (int i = 0; i < 4; ++i)
            field (i).hideEditor (true);

        EXPECT_EQ (dialog.getAddButton().isEnabled(), c.enabled);
        EXPECT_EQ (dialog.getAddress(), juce::String (c.address));
    }
}

TEST_F (AddDeviceDialogTest, ThreeValidFieldsThenAValidFourthEnablesAdd)
{
    type (0, "192");
    type (1, "168");
    type (2, "1");
    EXPECT_FALSE (dialog.getAddButton().isEnabled());

    type (3, "20");
    EXPECT_TRUE (dialog.getAddButton().isEnabled());
    EXPECT_EQ (dialog.getAddress(), "192.168.1.20");

    type (3, "300");
    EXPECT_FALSE (dialog.getAddButton().isEnabled());
    EXPECT_EQ (dialog.getAddress(), "");
}

TEST_F (AddDeviceDialogTest, TheDialogHandsItsFocusToTheFirstOctet)
{
    dialog.grabKeyboardFocus();
    EXPECT_EQ (fieldWithFocus(), 0);
    EXPECT_EQ (fieldBeingEdited(), 0);
}

//==============================================================================
TEST (AddDeviceDialogWindow, AddAndCancelEndTheDialogWithOneAndZero)
{
    const struct
    {
        bool add;
        int result;
    } cases[] = { { true, 1 }, { false, 0 } };

    for (const auto& c : cases)
    {
        auto* dialog = new AddDeviceDialog();
        const auto result = zvktest::launchDialog (dialog, "Add Device at IP Address");

        dialog->getAddButton().setEnabled (true);
        (c.add ? dialog->getAddButton() : dialog->getCancelButton()).triggerClick();

        EXPECT_TRUE (zvktest::pumpUntil ([&] { return *result != -1; }, 2000));
        EXPECT_EQ (*result, c.result);
    }
}
