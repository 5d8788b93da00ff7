#include "view/RowIcons.h"

#include "BinaryData.h"

namespace RowIcons
{
juce::Image open() { return juce::ImageCache::getFromMemory (BinaryData::CogRed_png, BinaryData::CogRed_pngSize); }
juce::Image online() { return juce::ImageCache::getFromMemory (BinaryData::CogGrey_png, BinaryData::CogGrey_pngSize); }
juce::Image status() { return juce::ImageCache::getFromMemory (BinaryData::StatusMark_png, BinaryData::StatusMark_pngSize); }
}
