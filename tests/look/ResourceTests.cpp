#include "look/JuceGui.h"
#include "look/RemoteLookAndFeel.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

namespace
{
struct Artwork
{
    const char* data;
    int size;
    int width, height;
};

// clang-format off
const Artwork artwork[] = {
    { BinaryData::AddIcon_png, BinaryData::AddIcon_pngSize, 24, 24 },
    { BinaryData::AboutIcon_png, BinaryData::AboutIcon_pngSize, 24, 24 },
    { BinaryData::SettingsIcon_png, BinaryData::SettingsIcon_pngSize, 24, 24 },
    { BinaryData::SearchIcon_png, BinaryData::SearchIcon_pngSize, 24, 24 },
    { BinaryData::EventsIcon_png, BinaryData::EventsIcon_pngSize, 24, 24 },
    { BinaryData::InventoryIcon_png, BinaryData::InventoryIcon_pngSize, 24, 24 },
    { BinaryData::CogRed_png, BinaryData::CogRed_pngSize, 18, 12 },
    { BinaryData::CogGrey_png, BinaryData::CogGrey_pngSize, 18, 12 },
    { BinaryData::StatusMark_png, BinaryData::StatusMark_pngSize, 18, 13 },
    { BinaryData::AlertIcon_png, BinaryData::AlertIcon_pngSize, 25, 25 },
    { BinaryData::W9StatusPage_png, BinaryData::W9StatusPage_pngSize, 611, 407 },
    { BinaryData::W9SignalFlowPage_png, BinaryData::W9SignalFlowPage_pngSize, 611, 407 },
    { BinaryData::W9UpmixPage_png, BinaryData::W9UpmixPage_pngSize, 611, 407 },
    { BinaryData::W9DownmixPage_png, BinaryData::W9DownmixPage_pngSize, 611, 407 },
    { BinaryData::W9PresetsPage_png, BinaryData::W9PresetsPage_pngSize, 611, 407 },
    { BinaryData::W9SetupPage_png, BinaryData::W9SetupPage_pngSize, 611, 407 },
    { BinaryData::SignalFlow1_png, BinaryData::SignalFlow1_pngSize, 500, 300 },
    { BinaryData::SignalFlow2_png, BinaryData::SignalFlow2_pngSize, 500, 300 },
    { BinaryData::SignalFlow3_png, BinaryData::SignalFlow3_pngSize, 500, 300 },
    { BinaryData::SignalFlow4_png, BinaryData::SignalFlow4_pngSize, 500, 300 },
    { BinaryData::SignalFlow5_png, BinaryData::SignalFlow5_pngSize, 500, 300 },
    { BinaryData::SignalFlow6_png, BinaryData::SignalFlow6_pngSize, 500, 300 },
    { BinaryData::GetBadge_png, BinaryData::GetBadge_pngSize, 32, 13 },
    { BinaryData::SetBadge_png, BinaryData::SetBadge_pngSize, 32, 13 },
    { BinaryData::GpiIcon_png, BinaryData::GpiIcon_pngSize, 19, 8 },
};
// clang-format on

TEST (Artwork, EveryImageDecodesAtItsSize)
{
    EXPECT_EQ (BinaryData::namedResourceListSize, (int) std::size (artwork));

    for (auto& a : artwork)
    {
        const auto image = juce::ImageCache::getFromMemory (a.data, a.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), a.width);
        EXPECT_EQ (image.getHeight(), a.height);
    }
}

TEST (Artwork, PageBackgroundsAreEightBitRGBA)
{
    for (auto& a : artwork)
    {
        if (a.width != 611)
            continue;

        // The PNG header: width and height, then bit depth (byte 24) and colour type (byte 25).
        const auto* bytes = reinterpret_cast<const juce::uint8*> (a.data);
        EXPECT_EQ (juce::ByteOrder::bigEndianInt (bytes + 16), 611u);
        EXPECT_EQ (juce::ByteOrder::bigEndianInt (bytes + 20), 407u);
        EXPECT_EQ (bytes[24], 8);
        EXPECT_EQ (bytes[25], 6) << "RGBA";
    }
}

TEST (Artwork, TreeRowIconsHaveTheirColours)
{
    const auto red = juce::ImageCache::getFromMemory (BinaryData::CogRed_png, BinaryData::CogRed_pngSize);
    const auto grey = juce::ImageCache::getFromMemory (BinaryData::CogGrey_png, BinaryData::CogGrey_pngSize);

    // Opaque pixels of each cog are exactly its colour; the edges are anti-aliased.
    for (auto [image, colour] : { std::pair (red, 0xffff0000u), std::pair (grey, 0xff2a2a2au) })
    {
        int opaque = 0, partial = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);

                if (c.getAlpha() == 255)
                {
                    ++opaque;
                    EXPECT_EQ (c.getARGB(), colour);
                }
                else if (c.getAlpha() > 0)
                {
                    ++partial;
                }
            }

        EXPECT_GT (opaque, 25);
        EXPECT_GT (partial, 10);
    }
}

TEST (Artwork, StatusMarkIsABarAGapAndADot)
{
    const auto mark = juce::ImageCache::getFromMemory (BinaryData::StatusMark_png, BinaryData::StatusMark_pngSize);

    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 18; ++x)
        {
            const auto inColumn = x == 8 || x == 9;
            const auto lit = inColumn && (y < 8 || y >= 10);
            EXPECT_EQ (mark.getPixelAt (x, y).getAlpha(), lit ? 255 : 0) << x << ", " << y;
        }
}

TEST (Artwork, AlertIconIsWhiteNodesWithBlackOutlines)
{
    const auto icon = RemoteLookAndFeel::getAlertIcon();
    ASSERT_EQ (icon.getWidth(), 25);

    EXPECT_EQ (icon.getPixelAt (12, 5).getARGB(), 0xffffffffu) << "top node";
    EXPECT_EQ (icon.getPixelAt (12, 18).getARGB(), 0xffffffffu) << "middle node";
    EXPECT_EQ (icon.getPixelAt (12, 11).getBrightness() < 0.3f, true) << "vertical line";
    EXPECT_EQ (icon.getPixelAt (0, 0).getAlpha(), 0) << "transparent field";
}
}
