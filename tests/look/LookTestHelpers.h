#pragma once

#include "look/JuceGui.h"

#include <functional>

/** Rendering helpers for the tests of drawn things: components and look-and-feel drawings are
    painted off the desktop into ARGB images, and the tests check colours at chosen points.
*/
namespace looktest
{
/** The component and its children painted into an ARGB image of its size. */
inline juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

/** An ARGB image of the given size drawn by draw, on a transparent field. */
inline juce::Image draw (int w, int h, const std::function<void (juce::Graphics&)>& drawFunction)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    drawFunction (g);
    return image;
}

inline juce::uint32 argb (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

/** How many pixels of the area satisfy the predicate. */
inline int count (const juce::Image& image, juce::Rectangle<int> area,
                  const std::function<bool (juce::Colour)>& predicate)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (predicate (image.getPixelAt (x, y)))
                ++n;

    return n;
}

inline int count (const juce::Image& image, const std::function<bool (juce::Colour)>& predicate)
{
    return count (image, image.getBounds(), predicate);
}

/** The smallest rectangle holding every pixel that satisfies the predicate (empty if none). */
inline juce::Rectangle<int> boundsOf (const juce::Image& image, const std::function<bool (juce::Colour)>& predicate)
{
    juce::Rectangle<int> bounds;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (predicate (image.getPixelAt (x, y)))
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                          : bounds.getUnion ({ x, y, 1, 1 });

    return bounds;
}

/** True for a colour within tolerance of the expected one in every channel. */
inline bool near (juce::Colour c, juce::uint32 expected, int tolerance = 2)
{
    const juce::Colour e (expected);
    return std::abs (c.getRed() - e.getRed()) <= tolerance && std::abs (c.getGreen() - e.getGreen()) <= tolerance && std::abs (c.getBlue() - e.getBlue()) <= tolerance && std::abs (c.getAlpha() - e.getAlpha()) <= tolerance;
}

inline bool isOpaque (juce::Colour c) { return c.getAlpha() == 255; }
inline bool isTransparent (juce::Colour c) { return c.getAlpha() == 0; }

/** Clearly red: much more red than green or blue. */
inline bool isReddish (juce::Colour c)
{
    return c.getAlpha() > 100 && c.getRed() > 120 && c.getGreen() < 80 && c.getBlue() < 80;
}

/** Installs a look and feel as the default for its lifetime, as the program does. */
class ScopedDefaultLookAndFeel
{
public:
    explicit ScopedDefaultLookAndFeel (juce::LookAndFeel& lf) { juce::LookAndFeel::setDefaultLookAndFeel (&lf); }
    ~ScopedDefaultLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};
}
