// Link this into test binaries that put windows on the desktop.
//
// JUCE installs its X error handlers only in a START_JUCE_APPLICATION program. Without them
// Xlib's default handler ends the process on the first harmless error, and on a bare Xvfb
// (no window manager) asking whether a window is minimised is such an error: the window
// manager's atoms do not exist. This gives the test runner the program's behaviour.
#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool, Status) clash with gtest's names.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
int ignoreXError (::Display*, XErrorEvent*)
{
    return 0;
}

struct GuiTestEnvironment : public ::testing::Environment
{
    void SetUp() override
    {
        if (juce::XWindowSystem::getInstance()->getDisplay() != nullptr)
            juce::X11Symbols::getInstance()->xSetErrorHandler (ignoreXError);
    }
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new GuiTestEnvironment());
}
