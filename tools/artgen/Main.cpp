// Draws the program's artwork and writes it as PNG files into a folder (by default the
// current directory), for committing into src/resources.
//     zvk_artgen <output folder>

#include "Artwork.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto folder = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                 : juce::File::getCurrentWorkingDirectory();

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    juce::PNGImageFormat png;
    int failures = 0;

    for (auto& item : Artwork::allArtwork())
    {
        const auto file = folder.getChildFile (item.fileName);
        file.deleteFile();

        juce::FileOutputStream out (file);
        const auto ok = out.openedOk() && png.writeImageToStream (item.image, out);

        std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName()
                  << " (" << item.image.getWidth() << " x " << item.image.getHeight() << ")\n";

        if (! ok)
            ++failures;
    }

    return failures == 0 ? 0 : 1;
}
