#include "app/GuiTestHelpers.h"
#include "app/JuceUserDialogs.h"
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
