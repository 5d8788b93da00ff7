#include "view/GroupComparator.h"

#include "registry/DeviceIds.h"

int GroupComparator::compareTexts (const juce::String& first, const juce::String& second)
{
    const bool firstMissing = first == DeviceIds::notAvailableText;
    const bool secondMissing = second == DeviceIds::notAvailableText;

    if (firstMissing || secondMissing)
        return (int) firstMissing - (int) secondMissing;

    // String::compare goes by code point, not by the locale's collation.
    return first.compare (second);
}

int GroupComparator::compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    return compareTexts (first.getType().toString(), second.getType().toString());
}

void GroupComparator::sortChildren (juce::ValueTree& node)
{
    if (node.getNumChildren() > 1)
        node.sort (*this, nullptr, true);
}
