#include "view/SortTermControls.h"

#include "registry/DeviceIds.h"
#include "base/SplitCamelCase.h"

namespace
{
const char* const tooltips[] = {
    "Grouping: the devices are grouped by this property. Click to choose the property and which of its values are shown.",
    "Second grouping, within each group of the first. Click to choose the property and which of its values are shown.",
    "Third grouping, within each group of the second. Click to choose the property and which of its values are shown."
};
}

SortTermControls::SortTermControls (juce::Component& parent, SortTerms& t)
    : terms (t)
{
    static_assert (std::size (tooltips) == SortTerms::numTerms);

    for (int i = 0; i < SortTerms::numTerms; ++i)
    {
        auto* label = labels.add (new juce::Label (juce::String (i)));
        label->setColour (juce::Label::backgroundColourId, juce::Colour (0x33000000));
        label->addMouseListener (this, false);
        label->setTooltip (tooltips[i]);
        parent.addAndMakeVisible (label);

        auto* arrow = arrows.add (new juce::ArrowButton (juce::String (i), 0.25f, juce::Colour (0xffffffff)));
        arrow->addListener (this);
        arrow->setTooltip (tooltips[i]);
        parent.addAndMakeVisible (arrow);
    }

    terms.addListener (this);
    update();
}

SortTermControls::~SortTermControls()
{
    terms.removeListener (this);
    dismissDialog();

    for (auto* label : labels)
        label->removeMouseListener (this);

    for (auto* arrow : arrows)
        arrow->removeListener (this);
}

int SortTermControls::firstControlX (int contentWidth)
{
    return juce::jmax (contentWidth - 400, 226);   // right of the six toolbar buttons
}

void SortTermControls::layOut (int contentWidth)
{
    const int x0 = firstControlX (contentWidth);

    for (int i = 0; i < SortTerms::numTerms; ++i)
    {
        labels[i]->setBounds (x0 + 134 * i, 6, 130, 20);
        arrows[i]->setBounds (x0 + 134 * i + 114, 14, 11, 8);
    }
}

void SortTermControls::update()
{
    for (int i = 0; i < SortTerms::numTerms; ++i)
    {
        const bool hasChoice = terms.availableTypes (i).size() >= 2;
        const auto type = terms.getTerm (i).getFilterType().toString();

        labels[i]->setText (hasChoice ? splitCamelCase (type) : DeviceIds::notAvailableText, juce::dontSendNotification);
        arrows[i]->setVisible (hasChoice);
    }
}

void SortTermControls::openDialog (int termIndex, juce::Component& control)
{
    if (! juce::isPositiveAndBelow (termIndex, SortTerms::numTerms) || terms.availableTypes (termIndex).size() < 2)
        return;

    const auto area = control.getScreenBounds();
    dialog.setBounds (area.getRight() - 130, area.getY(), 160, 130);

    // A long list of values scrolls inside the screen instead of running off it, and a wide
    // one moves left rather than past the screen's edge.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (area);

    if (display != nullptr)
        dialog.setMaximumHeight (display->userArea.getBottom() - area.getY() - 8);

    dialog.showTerm (terms.getTerm (termIndex));

    if (display != nullptr)
        dialog.setTopLeftPosition (juce::jmax (display->userArea.getX(), juce::jmin (dialog.getX(), display->userArea.getRight() - dialog.getWidth())),
                                   dialog.getY());

    dialog.addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowHasDropShadow);
    dialog.setVisible (true);
    dialog.enterModalState (true);
}

void SortTermControls::dismissDialog()
{
    if (dialog.isOnDesktop())
        dialog.dismiss();
}

void SortTermControls::sortTermChanged (int, SortTerm&)
{
    update();
}

void SortTermControls::mouseUp (const juce::MouseEvent& e)
{
    for (int i = 0; i < SortTerms::numTerms; ++i)
        if (e.eventComponent == labels[i])
            openDialog (i, *labels[i]);
}

void SortTermControls::buttonClicked (juce::Button* button)
{
    const auto index = arrows.indexOf (static_cast<juce::ArrowButton*> (button));

    if (index >= 0)
        openDialog (index, *button);
}
