#include "app/GuiTestHelpers.h"
#include "app/JuceUserDialogs.h"
#include "look/RemoteLookAndFeel.h"
#include "registry/DeviceIds.h"
#include "update/FailureReport.h"
#include "update/FirmwareUpdater.h"
#include "view/FirmwareUpdateQuestion.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
/** The box the dialogs opened last, once it is the modal window on the screen. */
juce::AlertWindow* openBox()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

bool isFrontAndFocused (juce::Component& box)
{
    auto& desktop = juce::Desktop::getInstance();
    auto* peer = box.getPeer();

    return peer != nullptr && peer->isFocused() && desktop.getComponent (desktop.getNumComponents() - 1) == &box;
}
}

//==============================================================================
TEST (DialogFocus, EveryBoxOpensInFrontAndTakesTheKeyboardEvenWhenTheMainWindowIsRaisedJustAfter)
{
    juce::DocumentWindow window ("Main", juce::Colours::white, juce::DocumentWindow::allButtons);
    window.setUsingNativeTitleBar (false);
    window.setBounds (50, 50, 800, 600);
    window.setVisible (true);
    window.toFront (true);
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); }, 3000));

    JuceUserDialogs dialogs;
    bool answered = false;

    const struct
    {
        const char* name;
        std::function<void()> open;
    } cases[] = {
        { "message", [&] { dialogs.showMessage ("ZVK Remote", " Firmware update failed\n\nStudio A (10.0.0.5): why", "OK"); } },
        { "warning", [&] { dialogs.showWarning ("ZVK Remote", "Warning", "OK"); } },
        { "question", [&] { dialogs.askTwoButtons ("ZVK Remote", "Are you sure ?", "OK", "Cancel", [&] (bool) { answered = true; }); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.open();

        // Something raises the main window just after the box opened, as a closing file chooser
        // hands the focus back to the window it belonged to.
        window.toFront (true);

        ASSERT_TRUE (zvktest::pumpUntil ([&] { return openBox() != nullptr && isFrontAndFocused (*openBox()); }, 3000));

        // It stays there.
        zvktest::pumpFor (400);
        auto* box = openBox();
        ASSERT_NE (box, nullptr);
        EXPECT_TRUE (isFrontAndFocused (*box));
        zvktest::saveScreenshot (box->createComponentSnapshot (box->getLocalBounds()), juce::String ("box-") + c.name);

        // Escape reaches it: the keyboard is the box's.
        box->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (zvktest::pumpUntil ([&] { return openBox() == nullptr; }, 2000));
    }

    EXPECT_TRUE (answered);
}

//==============================================================================
TEST (DialogFocus, LongerQuestionsAndFailuresShowEveryLineInTheProgramsLook)
{
    RemoteLookAndFeel look;

    auto w9 = juce::ValueTree (DeviceIds::W9);
    w9.setProperty (DeviceIds::DeviceName, "Studio A", nullptr);
    w9.setProperty (DeviceIds::IPAddress, "10.238.0.12", nullptr);
    auto other = w9.createCopy();
    other.setProperty (DeviceIds::DeviceName, "Studio B", nullptr);
    other.setProperty (DeviceIds::IPAddress, "10.238.0.13", nullptr);

    FailureReport failure (FirmwareUpdater::failedText);
    failure.add ("Studio A (10.238.0.12)", "it stopped answering at block 10 of 0 to 94 (10 blocks taken); the W9 holds part of an image");

    const struct
    {
        const char* name;
        juce::String text;
        int buttons;
    } boxes[] = {
        { "w9-question", FirmwareUpdateQuestion::text ({ w9, other }), 2 },
        { "w9-failure", failure.getText(), 1 },
    };

    for (auto& b : boxes)
    {
        SCOPED_TRACE (b.name);
        std::unique_ptr<juce::AlertWindow> box (look.createAlertWindow ("ZVK Remote", b.text, "OK", b.buttons > 1 ? "Cancel" : "", {},
                                                                        juce::MessageBoxIconType::NoIcon, b.buttons, nullptr));
        ASSERT_NE (box, nullptr);

        // Every line has room: the box grows with its text.
        const auto lines = juce::StringArray::fromLines (b.text).size();
        EXPECT_GT (box->getHeight(), lines * 12) << box->getHeight();
        zvktest::saveScreenshot (box->createComponentSnapshot (box->getLocalBounds()), juce::String ("box-") + b.name);
    }
}
