#pragma once

#include "look/JuceGui.h"

#include <functional>

/** A page of the gallery: tiles in rows, each a component with a caption under it, rendered
    into one PNG file.
*/
class GallerySheet : public juce::Component
{
public:
    GallerySheet (const juce::String& title, int width, juce::Colour background = juce::Colour (0xffe5e8f2));
    ~GallerySheet() override;

    /** Adds a tile of the given size showing component (owned), with a caption under it, on a
        field of the tile colour; a new row starts when the row is full.
    */
    void addTile (const juce::String& caption, juce::Component* component, int w, int h,
                  juce::Colour tileColour = juce::Colours::transparentBlack);

    /** Adds a tile drawn by a function, for drawings that need no component of their own. */
    void addDrawing (const juce::String& caption, int w, int h,
                     std::function<void (juce::Graphics&, int w, int h)> draw,
                     juce::Colour tileColour = juce::Colours::transparentBlack);

    /** Ends the current row. */
    void newRow();

    /** Renders the sheet at scale and writes it as a PNG file; returns success. */
    bool writeTo (const juce::File& file, float scale = 1.0f);

    void paint (juce::Graphics&) override;

private:
    struct Tile
    {
        juce::String caption;
        juce::Rectangle<int> area;
        juce::Colour colour;
    };

    juce::String title;
    juce::Colour background;
    juce::OwnedArray<juce::Component> components;
    juce::Array<Tile> tiles;
    int x = 10, y = 34, rowHeight = 0;

    static constexpr int gap = 14;
    static constexpr int captionHeight = 16;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GallerySheet)
};

/** A component that paints through a function. */
class DrawingComponent : public juce::Component
{
public:
    explicit DrawingComponent (std::function<void (juce::Graphics&, int w, int h)> drawFunction)
        : draw (std::move (drawFunction)) {}

    void paint (juce::Graphics& g) override { draw (g, getWidth(), getHeight()); }

private:
    std::function<void (juce::Graphics&, int, int)> draw;
};

/** Writes an image as PNG; returns success and prints the file name. */
bool writeGalleryImage (const juce::Image& image, const juce::File& file);

/** Writes what a component shows now as PNG; returns success and prints the file name. */
bool writeSnapshot (juce::Component& c, const juce::File& file);

/** Runs the message loop for a while, so that timers and replies are handled meanwhile. */
void pumpMessages (int milliseconds);
