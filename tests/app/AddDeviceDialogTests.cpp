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

TEST_F (AddDeviceDialogTest, CommittedOctetsSayWhatIsWrongOrPassTheFocusOn)
{
    const struct
    {
        int index;
        const char* typed;
        const char* kept;   // the field's text afterwards
        int focusAfter;   // the field that has the keyboard focus afterwards, -1 for none
        bool editing;   // that field's editor is open again
        const char* problem;   // what the dialog says below the fields
        // clang-format off
    } cases[] = {
        { 0, "300",  "300", 0, true,  "300 is too large" },   // kept, edited again, and said why
        { 0, "10",   "10",  1, true,  "" },                   // valid: on to the next field
        { 0, "0",    "0",   1, true,  "" },
        { 0, "255",  "255", 1, true,  "" },
        { 0, "256",  "256", 0, true,  "256 is too large" },
        { 0, "1234", "123", 1, true,  "" },                   // the editor takes three digits at most
        { 1, "999",  "999", 1, true,  "999 is too large" },
        { 2, "7",    "7",   3, true,  "" },
        { 3, "300",  "300", 3, true,  "300 is too large" },   // the last field too
        { 3, "42",   "42",  -1, false, "" },                  // a valid last field moves nothing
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
        EXPECT_TRUE (dialog.getMessage().getText().startsWith (c.problem)) << dialog.getMessage().getText();
        EXPECT_EQ (dialog.getMessage().getText().isEmpty(), juce::String (c.problem).isEmpty());

        if (c.focusAfter >= 0)
            field (c.focusAfter).hideEditor (true);
    }
}

TEST_F (AddDeviceDialogTest, ADotMovesOnAndAWholeAddressTypedOrPastedFillsTheFourFields)
{
    // clang-format off
    const struct { const char* what; std::vector<const char*> pieces; const char* fields; int editing; bool complete; } cases[] = {
        { "typed with dots",      { "192", ".", "168", ".", "1", ".", "20" }, "192|168|1|20", 3, true },
        { "pasted whole",         { "10.77.0.13" },                           "10|77|0|13",   3, true },
        { "pasted in two pieces", { "10.77.", "0.13" },                       "10|77|0|13",   3, true },
        { "a dot in an empty field stays", { "." },                           "|||",          0, false },
        { "dot after one part",   { "172", "." },                             "172|||",       1, false },
        { "too many parts",       { "1.2.3.4.5" },                            "1|2|3|4",      3, true },
        { "a part over 255",      { "10.300.0.1" },                           "10|300|0|1",   1, false },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        for (int i = 0; i < 4; ++i)
        {
            field (i).hideEditor (true);
            field (i).setText ({}, juce::dontSendNotification);
        }

        field (0).showEditor();

        for (auto* piece : c.pieces)
        {
            auto* editor = [&]() -> juce::TextEditor* {
                for (int i = 0; i < 4; ++i)
                    if (auto* e = field (i).getCurrentTextEditor())
                        return e;
                return nullptr;
            }();

            ASSERT_NE (editor, nullptr);
            editor->insertTextAtCaret (piece);
            zvktest::pumpFor (30);
        }

        // What is still being typed counts once its editor commits it.
        juce::StringArray texts;

        for (int i = 0; i < 4; ++i)
        {
            auto* e = field (i).getCurrentTextEditor();
            texts.add (e != nullptr ? e->getText() : field (i).getText());
        }

        EXPECT_EQ (texts.joinIntoString ("|"), c.fields);
        EXPECT_EQ (fieldBeingEdited(), c.editing);

        for (int i = 0; i < 4; ++i)
            field (i).hideEditor (false);

        zvktest::pumpFor (30);
        EXPECT_EQ (dialog.getAddButton().isEnabled(), c.complete);
    }
}

TEST_F (AddDeviceDialogTest, TheFieldsHaveACaptionAndNames)
{
    EXPECT_EQ (dialog.getCaption().getText(), "Device IP address:");
    EXPECT_TRUE (dialog.getCaption().isVisible());
    EXPECT_TRUE (dialog.getCaption().getBounds().getBottom() <= dialog.getAddressComponent().getY());
    EXPECT_EQ (dialog.getAddressComponent().getTitle(), "Device IP address:");
    EXPECT_EQ (field (0).getTitle(), "First octet");
    EXPECT_EQ (field (3).getTitle(), "Fourth octet");

    type (0, "300");
    zvktest::saveScreenshot (dialog.createComponentSnapshot (dialog.getLocalBounds()), "add_device_over_255");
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
TEST (AddDeviceDialogWindow, ReturnInAFieldAddsOnceTheAddressIsComplete)
{
    auto* dialog = new AddDeviceDialog();
    const auto result = zvktest::launchDialog (dialog, "Add Device at IP Address");
    zvktest::pumpFor (50);

    auto& address = dialog->getAddressComponent();
    auto pressReturn = [&] {
        address.getField (3).showEditor();
        auto* editor = address.getField (3).getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->grabKeyboardFocus();
        ASSERT_NE (editor->getPeer(), nullptr);
        editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        zvktest::pumpFor (50);
    };

    // Three parts: Return commits the field and adds nothing.
    address.enterFrom (0, "10.77.0.");
    zvktest::pumpFor (30);
    pressReturn();
    EXPECT_EQ (*result, -1);

    address.enterFrom (0, "10.77.0.13");
    zvktest::pumpFor (30);
    pressReturn();
    EXPECT_TRUE (zvktest::pumpUntil ([&] { return *result != -1; }, 2000));
    EXPECT_EQ (*result, 1);
}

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
