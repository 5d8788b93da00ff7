#include "base/SplitCamelCase.h"

juce::String splitCamelCase (const juce::String& name)
{
    if (name.containsChar (' '))
        return name;

    const auto length = name.length();
    juce::String result;
    result.preallocateBytes ((size_t) name.getNumBytesAsUTF8() + 8);

    auto isUpper = [] (juce::juce_wchar c) { return juce::CharacterFunctions::isUpperCase (c); };

    for (int i = 0; i < length; ++i)
    {
        const auto c = name[i];

        if (i > 0 && isUpper (c))
        {
            const bool afterLower = ! isUpper (name[i - 1]);
            const bool startsWordAfterCapitals = isUpper (name[i - 1]) && i < length - 1 && ! isUpper (name[i + 1]);

            if (afterLower || startsWordAfterCapitals)
                result << ' ';
        }

        result << c;
    }

    return result.trimStart();
}
