// A window with nothing to draw lets its repaint timer rest (cmake/patches/juce-vblank-idle.patch).
// These show that such a window still draws what is asked of it, however it is asked.
#include "DialogDriver.h"
#include "app/GuiTestHelpers.h"
#include "app/JuceUserDialogs.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
struct PaintCounter : public juce::Component
{
    int paints = 0;

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkslategrey);
    }
};

// Longer than the 3 s after which an unused window image is released: by then the window has
// had a timer tick with nothing at all left to do.
constexpr int idleMs = 3600;

// However the window is asked for work after it went idle, the work must be done within this.
constexpr int boundedWaitMs = 2000;

struct WakeCase
{
    const char* name;
    std::function<void (PaintCounter&)> ask;
};

const WakeCase wakeCases[] = {
    { "RepaintOfTheWholeWindow", [] (PaintCounter& c) { c.repaint(); } },
    { "RepaintOfOneCorner", [] (PaintCounter& c) { c.repaint (5, 5, 20, 10); } },
    { "Resize", [] (PaintCounter& c) { c.setSize (c.getWidth() + 40, c.getHeight() + 20); } },
    { "HiddenAndShownAgain", [] (PaintCounter& c) { c.setVisible (false); c.setVisible (true); } },
};

struct WindowRepaintTest : public ::testing::TestWithParam<WakeCase>
{
    PaintCounter window;

    WindowRepaintTest()
    {
        window.setOpaque (true);
        window.setBounds (60, 60, 240, 160);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~WindowRepaintTest() override
    {
        window.removeFromDesktop();
    }
};
}

TEST_P (WindowRepaintTest, AnIdleWindowDrawsWhenAskedAgain)
{
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return window.paints > 0; }, 5000)) << "the window never drew itself";

    // Twice: the window must come back from rest more than once.
    for (int round = 0; round < 2; ++round)
    {
        zvktest::pumpFor (idleMs);
        const auto before = window.paints;

        GetParam().ask (window);

        EXPECT_TRUE (zvktest::pumpUntil ([&] { return window.paints > before; }, boundedWaitMs))
            << "no paint within " << boundedWaitMs << " ms after " << idleMs << " ms idle, round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P (Ways,
                          WindowRepaintTest,
                          ::testing::ValuesIn (wakeCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A vblank callback attached to a window that has gone idle is called from then on, and stops
// being called once it is detached.
TEST (WindowVBlankTest, AnAttachmentToAnIdleWindowIsCalled)
{
    PaintCounter window;
    window.setOpaque (true);
    window.setBounds (60, 60, 240, 160);
    window.addToDesktop (0);
    window.setVisible (true);

    ASSERT_TRUE (zvktest::pumpUntil ([&] { return window.paints > 0; }, 5000));
    zvktest::pumpFor (idleMs);

    int calls = 0;
    auto attachment = std::make_unique<juce::VBlankAttachment> (&window, [&] { ++calls; });

    EXPECT_TRUE (zvktest::pumpUntil ([&] { return calls >= 5; }, boundedWaitMs)) << calls << " calls";

    // It keeps being called while attached, even with nothing to draw.
    zvktest::pumpFor (idleMs);
    const auto afterIdle = calls;
    EXPECT_TRUE (zvktest::pumpUntil ([&] { return calls > afterIdle; }, boundedWaitMs));

    attachment.reset();
    const auto atDetach = calls;
    zvktest::pumpFor (200);
    EXPECT_EQ (calls, atDetach);

    window.removeFromDesktop();
}

//==============================================================================
namespace
{
/** A picture of the whole screen as the X server shows it, taken with ImageMagick's import. */
juce::Image pictureOfTheScreen()
{
    const auto file = juce::File::createTempFile (".png");
    juce::ChildProcess import;

    if (! import.start (juce::StringArray { "timeout", "30", "import", "-window", "root", "png:" + file.getFullPathName() }) || ! import.waitForProcessToFinish (40000) || import.getExitCode() != 0)
        return {};

    auto image = juce::ImageFileFormat::loadFrom (file);
    file.deleteFile();
    return image;
}

/** How many points of a 10-pixel grid over area are not the colour. */
int pointsNotOfColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int wrong = 0;

    for (int y = area.getY(); y < area.getBottom(); y += 10)
        for (int x = area.getX(); x < area.getRight(); x += 10)
            if (image.getPixelAt (x, y).getARGB() != colour.getARGB())
                ++wrong;

    return wrong;
}
}

// A window that a closing dialog uncovers draws the uncovered part again by itself, with no
// mouse or key to wake it, even though its repaint timer went to rest while the dialog was open.
TEST (WindowUncoveredTest, WhatAClosedChooserUncoversIsDrawnAgainAtOnce)
{
    PaintCounter window;
    window.setOpaque (true);

    // Around the middle of the screen, where a chooser opens.
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    window.setBounds (screen.withSizeKeepingCentre (juce::jmin (1000, screen.getWidth() - 40), juce::jmin (800, screen.getHeight() - 40)));
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return window.paints > 0; }, 5000));

    JuceUserDialogs dialogs (false);
    int answers = 0;
    const auto title = juce::String ("Save over a window");
    dialogs.chooseFileToSave (title, juce::File::getSpecialLocation (juce::File::tempDirectory), "*.SET",
                              [&] (std::optional<juce::File>) { ++answers; });

    ASSERT_TRUE (zvktest::awaitShownWindows<juce::FileChooserDialogBox> (title, 1));
    const auto uncovered = zvktest::shownWindows<juce::FileChooserDialogBox> (title).front()->getScreenBounds().getIntersection (window.getScreenBounds());
    ASSERT_FALSE (uncovered.isEmpty());

    // The chooser draws itself; then nothing happens until the window behind has gone idle.
    zvktest::pumpFor (idleMs);

    const auto before = pictureOfTheScreen();
    ASSERT_TRUE (before.isValid()) << "no picture of the screen (ImageMagick's import)";
    EXPECT_GT (pointsNotOfColour (before, uncovered, juce::Colours::darkslategrey), 0) << "the chooser was never on screen";

    ASSERT_TRUE (zvktest::answerChooser (title, std::nullopt));
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return answers > 0; }, 5000));

    // Without the fix the area stays as the chooser left it until some input arrives, however
    // long one waits; a loaded machine may take a moment longer to draw it.
    juce::Image after;
    int left = -1;

    for (int attempt = 0; attempt < 10 && left != 0; ++attempt)
    {
        zvktest::pumpFor (500);
        after = pictureOfTheScreen();
        ASSERT_TRUE (after.isValid());
        left = pointsNotOfColour (after, uncovered, juce::Colours::darkslategrey);
    }

    zvktest::saveScreenshot (after, "window-after-chooser-closed");
    EXPECT_EQ (left, 0) << "the closed chooser's area " << uncovered.toString() << " was not drawn again";

    window.removeFromDesktop();
}
