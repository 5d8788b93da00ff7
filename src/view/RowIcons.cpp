#include "view/RowIcons.h"

namespace
{
juce::Image drawCog (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 18, 12, true);
    juce::Graphics g (image);
    juce::Path cog;
    cog.addStar ({ 9.0f, 6.0f }, 8, 4.0f, 6.0f);
    cog.addEllipse (7.0f, 4.0f, 4.0f, 4.0f);
    cog.setUsingNonZeroWinding (false);
    g.setColour (colour);
    g.fillPath (cog);
    return image;
}

juce::Image drawExclamation()
{
    juce::Image image (juce::Image::ARGB, 18, 13, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::black);
    g.fillRect (8, 0, 2, 8);
    g.fillRect (8, 10, 2, 3);
    return image;
}

juce::Image cached (juce::int64 hash, juce::Image (*make)())
{
    auto image = juce::ImageCache::getFromHashCode (hash);

    if (! image.isValid())
    {
        image = make();
        juce::ImageCache::addImageToCache (image, hash);
    }

    return image;
}
}

namespace RowIcons
{
juce::Image open()      { return cached (0x2a5f0001, [] { return drawCog (juce::Colour (0xffff0000)); }); }
juce::Image online()    { return cached (0x2a5f0002, [] { return drawCog (juce::Colour (0xff2a2a2a)); }); }
juce::Image status()    { return cached (0x2a5f0003, drawExclamation); }
}
