#pragma once

#include "look/JuceGui.h"

#include <memory>

namespace zvktest
{
/** Shows content in a modal dialog window, as the main content does; the returned value
    becomes the dialog's result when it closes (-1 until then).
*/
inline std::shared_ptr<int> launchDialog (juce::Component* content, const juce::String& title)
{
    auto result = std::make_shared<int> (-1);

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (content);
    options.dialogTitle = title;
    auto* window = options.launchAsync();
    juce::ModalComponentManager::getInstance()->attachCallback (
        window, juce::ModalCallbackFunction::create ([result] (int r) { *result = r; }));

    return result;
}

/** Writes image as name.png into the folder named by ZVK_SCREENSHOT_DIR, if it is set, so
    that drawings can be looked at.
*/
inline void saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("ZVK_SCREENSHOT_DIR", {});

    if (dir.isEmpty())
        return;

    const auto file = juce::File (dir).getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
}
