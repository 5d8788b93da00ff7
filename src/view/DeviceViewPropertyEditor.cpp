#include "view/DeviceViewPropertyEditor.h"

#include "look/RemoteColours.h"
#include "registry/DeviceIds.h"
#include "registry/DeviceTree.h"
#include "registry/NodeHelpers.h"
#include "base/SplitCamelCase.h"

#include <algorithm>

namespace
{
constexpr int rowHeight = 24;
constexpr int maxTextLength = 200;

void setTooltipWithin (juce::Component& c, const juce::String& tip)
{
    // The tip must show wherever the mouse rests on the row, its label and editor included.
    if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&c))
        client->setTooltip (tip);

    for (auto* child : c.getChildren())
        setTooltipWithin (*child, tip);
}
}

juce::String DeviceView::PropertyEditor::whyReadOnly (const juce::ValueTree& node)
{
    using namespace DeviceIds;

    if (! node.hasProperty (MacAddress))
        return {};

    if (! (bool) node[Online_RO])
        return "Offline: shown read-only until the device is back online";

    if (node.hasProperty (DeviceUpdateProgress_RO))
        return "Firmware update running: shown read-only until it has finished";

    return {};
}

DeviceView::PropertyEditor::PropertyEditor()
{
    // The panel's only child is its viewport.
    for (auto* child : getChildren())
        if (auto* panelViewport = dynamic_cast<juce::Viewport*> (child))
            panelViewport->setScrollBarThickness (8);
}

DeviceView::PropertyEditor::~PropertyEditor()
{
    clear();
}

juce::Array<juce::Identifier> DeviceView::PropertyEditor::orderedNames (const juce::ValueTree& node)
{
    const auto& editable = DeviceTree::editableProperties();
    std::vector<juce::Identifier> names;

    for (int i = 0; i < node.getNumProperties(); ++i)
        if (const auto name = node.getPropertyName (i); isUserProperty (name))
            names.push_back (name);

    std::stable_sort (names.begin(), names.end(), [&editable] (const juce::Identifier& a, const juce::Identifier& b) {
        const bool aEditable = editable.contains (a);
        const bool bEditable = editable.contains (b);

        if (aEditable != bEditable)
            return aEditable;

        return a.toString().compare (b.toString()) < 0;
    });

    juce::Array<juce::Identifier> result;

    for (auto& name : names)
        result.add (name);

    return result;
}

void DeviceView::PropertyEditor::showProperties (const juce::ValueTree& node, const juce::String& readOnlyReason)
{
    clear();

    const auto reason = readOnlyReason.isNotEmpty() ? readOnlyReason : whyReadOnly (node);

    const auto& editable = DeviceTree::editableProperties();
    auto target = node;
    juce::Array<juce::PropertyComponent*> rows;

    for (const auto& name : orderedNames (node))
    {
        // Bound synchronously: a write from the row reaches the node at once, and a change of
        // the node shows in the row at once.
        auto value = target.getPropertyAsValue (name, nullptr, true);
        const auto displayName = splitCamelCase (name.toString());

        juce::PropertyComponent* row = nullptr;

        if (node[name].isBool())
            row = new juce::BooleanPropertyComponent (value, displayName, {});
        else
            row = new juce::TextPropertyComponent (value, displayName, maxTextLength, false);

        row->setEnabled (editable.contains (name) && reason.isEmpty());
        row->setPreferredHeight (rowHeight);

        if (reason.isNotEmpty())
            setTooltipWithin (*row, reason);

        rows.add (row);
    }

    if (rows.isEmpty())
        return;

    if (reason.isEmpty())
        addProperties (rows);
    else
        addSection (reason, rows);
}

void DeviceView::PropertyEditor::paint (juce::Graphics& g)
{
    g.fillAll (RemoteColours::wash);
}
