#include "registry/AppDataFolder.h"

#include <cstdlib>

juce::File getApplicationDataFolder()
{
    if (auto* xdg = std::getenv ("XDG_CONFIG_HOME"))
    {
        const auto path = juce::String::fromUTF8 (xdg);

        // The XDG base-directory rules say a relative path is to be ignored.
        if (juce::File::isAbsolutePath (path))
            return juce::File (path);
    }

    return juce::File ("~/.config");
}

juce::File getProgramFolder()
{
    return getApplicationDataFolder().getChildFile ("ZVK Remote");
}
