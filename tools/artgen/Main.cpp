// Draws the program's artwork and writes it as PNG files, for committing: the images the
// program compiles in go into the first folder (by default the current directory), the
// desktop icons, in icon-theme folders, into the second folder when one is given.
//     zvk_artgen <resources folder> [<desktop icon folder>]

#include "Artwork.h"

#include <iostream>

namespace
{
int writeAll (const juce::Array<Artwork::Item>& items, const juce::File& folder)
{
    juce::PNGImageFormat png;
    int failures = 0;

    for (auto& item : items)
    {
        const auto file = folder.getChildFile (item.fileName);
        file.deleteFile();
        file.getParentDirectory().createDirectory();

        juce::FileOutputStream out (file);
        const auto ok = out.openedOk() && png.writeImageToStream (item.image, out);

        std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName()
                  << " (" << item.image.getWidth() << " x " << item.image.getHeight() << ")\n";

        if (! ok)
            ++failures;
    }

    return failures;
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto folder = argc > 1 ? cwd.getChildFile (argv[1]) : cwd;

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    auto failures = writeAll (Artwork::allArtwork(), folder);

    if (argc > 2)
        failures += writeAll (Artwork::desktopIcons(), cwd.getChildFile (argv[2]));

    return failures == 0 ? 0 : 1;
}
