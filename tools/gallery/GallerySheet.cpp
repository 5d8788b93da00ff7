#include "GallerySheet.h"

#include <iostream>

GallerySheet::GallerySheet (const juce::String& t, int width, juce::Colour bg)
    : title (t), background (bg)
{
    setSize (width, 60);
}

GallerySheet::~GallerySheet() = default;

void GallerySheet::addTile (const juce::String& caption, juce::Component* component, int w, int h, juce::Colour tileColour)
{
    components.add (component);

    if (x + w + 10 > getWidth() && x > 10)
        newRow();

    const juce::Rectangle<int> area (x, y, w, h);
    tiles.add ({ caption, area, tileColour });

    addAndMakeVisible (component);
    component->setBounds (area);

    x += juce::jmax (w, 60) + gap;
    rowHeight = juce::jmax (rowHeight, h + captionHeight);
    setSize (getWidth(), juce::jmax (getHeight(), y + rowHeight + 10));
}

void GallerySheet::addDrawing (const juce::String& caption, int w, int h,
                               std::function<void (juce::Graphics&, int, int)> draw, juce::Colour tileColour)
{
    addTile (caption, new DrawingComponent (std::move (draw)), w, h, tileColour);
}

void GallerySheet::newRow()
{
    x = 10;
    y += rowHeight + gap;
    rowHeight = 0;
}

void GallerySheet::paint (juce::Graphics& g)
{
    g.fillAll (background);

    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawText (title, 10, 6, getWidth() - 20, 22, juce::Justification::centredLeft, false);

    for (auto& tile : tiles)
    {
        if (! tile.colour.isTransparent())
        {
            g.setColour (tile.colour);
            g.fillRect (tile.area);
        }

        g.setColour (juce::Colours::black.withAlpha (0.25f));
        g.drawRect (tile.area.expanded (1), 1);

        g.setColour (juce::Colours::black);
        g.setFont (juce::Font (11.0f));
        g.drawText (tile.caption, tile.area.getX() - 4, tile.area.getBottom() + 2,
                    juce::jmax (tile.area.getWidth(), 60) + 8, captionHeight - 3, juce::Justification::centredLeft, true);
    }
}

bool GallerySheet::writeTo (const juce::File& file, float scale)
{
    return writeGalleryImage (createComponentSnapshot (getLocalBounds(), true, scale), file);
}

bool writeGalleryImage (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const auto ok = out.openedOk() && png.writeImageToStream (image, out);
    std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << "\n";
    return ok;
}

bool writeSnapshot (juce::Component& c, const juce::File& file)
{
    return writeGalleryImage (c.createComponentSnapshot (c.getLocalBounds()), file);
}

void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}
