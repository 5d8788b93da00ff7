#include "view/GroupComparator.h"

#include "registry/DeviceIds.h"

int GroupComparator::compareTexts (const juce::String& first, const juce::String& second)
{
    const bool firstMissing = first == DeviceIds::notAvailableText;
    const bool secondMissing = second == DeviceIds::notAvailableText;

    if (firstMissing || secondMissing)
        return (int) firstMissing - (int) secondMissing;

    // By code point, not by the locale's collation; numbers by their value, as people count.
    auto a = first.getCharPointer();
    auto b = second.getCharPointer();

    for (;;)
    {
        const auto ca = *a, cb = *b;

        if (ca == 0 || cb == 0)
            break;

        if (juce::CharacterFunctions::isDigit (ca) && juce::CharacterFunctions::isDigit (cb))
        {
            // Compare the runs without leading zeros: the longer run is the larger number,
            // and runs of one length compare digit by digit.
            while (*a == '0')
                ++a;

            while (*b == '0')
                ++b;

            auto digitsIn = [] (auto p) {
                int n = 0;

                while (juce::CharacterFunctions::isDigit (*p))
                {
                    ++p;
                    ++n;
                }

                return n;
            };

            const auto lengthA = digitsIn (a), lengthB = digitsIn (b);

            if (lengthA != lengthB)
                return lengthA < lengthB ? -1 : 1;

            for (int i = 0; i < lengthA; ++i, ++a, ++b)
                if (*a != *b)
                    return *a < *b ? -1 : 1;

            continue;
        }

        if (ca != cb)
            return ca < cb ? -1 : 1;

        ++a;
        ++b;
    }

    if (*a != *b)
        return *a == 0 ? -1 : 1;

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
