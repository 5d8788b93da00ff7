// Renders every widget and look-and-feel drawing of the program, and every W9 page background
// with its widgets, into PNG files for review:
//     zvk_gallery [output folder]          (default: ./gallery)
// Run it under a display (xvfb-run) so that windows can measure themselves.

#include "Gallery.h"

#include "look/RemoteLookAndFeel.h"
#include "BinaryData.h"

#include <iostream>

juce::Image Gallery::resourceImage (const char* fileName)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        if (juce::String (BinaryData::originalFilenames[i]) == fileName)
        {
            int size = 0;
            const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
            return juce::ImageCache::getFromMemory (data, size);
        }
    }

    std::cerr << "no resource " << fileName << "\n";
    return {};
}

int main (int argc, char** argv)
{
    // JUCE installs its X error handlers only in an application it started itself. Without
    // them, Xlib's default handler ends the process on the first harmless error (a window
    // manager atom that a bare Xvfb does not have), so the gallery claims to be such an
    // application before JUCE starts.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI juce;

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "gallery");

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    // As in the program: the main look is the default, the W9 look is set per component.
    RemoteLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    auto failures = Gallery::writeRemoteLookSheets (folder) + Gallery::writeW9LookSheets (folder) + Gallery::writeWidgetSheets (folder) + Gallery::writePageSheets (folder) + Gallery::writeArtworkSheet (folder) + Gallery::writeW9EditorSheets (folder) + Gallery::writeW9MixerSheets (folder) + Gallery::writeViewSheets (folder);

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return failures == 0 ? 0 : 1;
}
