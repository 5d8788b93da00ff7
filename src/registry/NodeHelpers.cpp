#include "registry/NodeHelpers.h"

juce::ValueTree findNodeWithProperty (const juce::Identifier& property, const juce::ValueTree& tree,
                                      const juce::var& value)
{
    for (const auto& child : tree)
        if (child.hasProperty (property) && child[property] == value)
            return child;

    for (const auto& child : tree)
        if (auto found = findNodeWithProperty (property, child, value); found.isValid())
            return found;

    return {};
}

bool isUserProperty (const juce::Identifier& name)
{
    return ! name.toString().endsWith ("_RO");
}
