#include "update/FlashImage.h"

bool flashImage (BrowserDevice&, const juce::File&)
{
    return false;
}
