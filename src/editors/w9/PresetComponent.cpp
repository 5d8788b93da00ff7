#include "editors/w9/PresetComponent.h"

#include "BinaryData.h"

#include <algorithm>

const char* const PresetComponent::nameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -";

namespace
{
juce::Image compiledImage (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

/** The top-left corner of preset p's (1 to 8) name: two rows of four boxes. */
juce::Point<int> anchorOf (int preset)
{
    const auto column = (preset - 1) % 4;
    const auto row = (preset - 1) / 4;
    return { 34 + 140 * column, 60 + 180 * row };
}
}

//==============================================================================
PresetComponent::PresetComponent()
    : W9Page (1000, true)
{
    const auto getImage = compiledImage (BinaryData::GetBadge_png, BinaryData::GetBadge_pngSize);
    const auto setImage = compiledImage (BinaryData::SetBadge_png, BinaryData::SetBadge_pngSize);
    const auto gpiImage = compiledImage (BinaryData::GpiIcon_png, BinaryData::GpiIcon_pngSize);

    for (int p = 1; p <= numPresets; ++p)
    {
        const auto anchor = anchorOf (p);
        const auto x = anchor.x, y = anchor.y;

        // Blank until the device's name has been read.
        auto* name = names.add (new RestrictedLabel (nameCharacters));
        name->setEditable (true, false, false);
        name->setJustificationType (juce::Justification::centred);
        name->setColour (juce::Label::textColourId, juce::Colours::white);
        name->setColour (juce::Label::backgroundColourId, juce::Colours::black.withAlpha (0.5f));

        // The name is typed white on the box's own dark field, so the editor keeps the
        // label's background instead of the look's white one (white on white cannot be read).
        name->setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
        name->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
        name->setColour (juce::TextEditor::textColourId, juce::Colours::white);
        name->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
        name->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff555555));
        name->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
        name->setBounds (x, y, 120, 20);
        addAndMakeVisible (name);
        name->addListener (this);
        name->onInputRefused = [this, name] (const juce::String&, bool) { showNameRule (*name); };

        auto* getButton = getButtons.add (new ImageTextButton ({}, {}, getImage, getImage, {}));
        getButton->setBounds (x + 24, y + 36, 32, 13);
        addAndMakeVisible (getButton);
        getButton->addListener (this);

        auto* setButton = setButtons.add (new ImageTextButton ({}, {}, setImage, setImage, {}));
        setButton->setBounds (x + 64, y + 36, 32, 13);
        addAndMakeVisible (setButton);
        setButton->addListener (this);

        auto* selector = selectors.add (new juce::ComboBox ("GPI1"));
        selector->setBounds (x + 42, y + 65, 60, 18);
        addAndMakeVisible (selector);
        selector->addListener (this);

        auto* icon = gpiIcons.add (new juce::ImageComponent());
        icon->setImage (gpiImage);
        icon->setImagePlacement (juce::RectanglePlacement::centred);
        icon->setBounds (x + 15, y + 69, 19, 8);
        addAndMakeVisible (icon);
    }

    // Over the boxes, where the name being typed is.
    nameRule.setText (nameRuleText(), juce::dontSendNotification);
    nameRule.setFont (juce::Font (12.0f));
    nameRule.setJustificationType (juce::Justification::centredLeft);
    nameRule.setBorderSize ({ 2, 6, 2, 6 });
    nameRule.setColour (juce::Label::backgroundColourId, juce::Colour (0xffffffe0));
    nameRule.setColour (juce::Label::textColourId, juce::Colours::black);
    nameRule.setColour (juce::Label::outlineColourId, juce::Colour (0xff808080));
    nameRule.setInterceptsMouseClicks (false, false);
    addChildComponent (nameRule);

    assignments.fill (0);
    assignmentsRead.fill (false);
    rebuildSelectors();
}

PresetComponent::~PresetComponent()
{
    stopRefreshing();

    for (int i = 0; i < numPresets; ++i)
    {
        names[i]->removeListener (this);
        getButtons[i]->removeListener (this);
        setButtons[i]->removeListener (this);
        selectors[i]->removeListener (this);
    }
}

//==============================================================================
juce::String PresetComponent::nameRuleText()
{
    return "A name may hold letters A-Z and a-z, digits 0-9, spaces and \"-\", at most 15 of them.";
}

void PresetComponent::showNameRule (RestrictedLabel& name)
{
    // Under the name's box, as wide as the words need, and inside the page.
    const int width = 260, height = 36;
    const auto x = juce::jlimit (0, juce::jmax (0, getWidth() - width), name.getX() - 7);
    nameRule.setBounds (x, name.getBottom() + 2, width, height);
    nameRule.setVisible (true);
    nameRule.toFront (false);
}

void PresetComponent::NameRule::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));
    g.setColour (findColour (outlineColourId));
    g.drawRect (getLocalBounds());

    const auto area = getBorderSize().subtractedFrom (getLocalBounds());
    g.setColour (findColour (textColourId));
    g.setFont (getFont());
    g.drawFittedText (getText(), area, getJustificationType(), juce::jmax (1, (int) ((float) area.getHeight() / getFont().getHeight())), 1.0f);
}

void PresetComponent::editorHidden (juce::Label*, juce::TextEditor&)
{
    nameRule.setVisible (false);
}

bool PresetComponent::allAssignmentsRead() const
{
    return std::all_of (assignmentsRead.begin(), assignmentsRead.end(), [] (bool read) { return read; });
}

void PresetComponent::rebuildSelectors()
{
    // A choice writes all eight assignments: with any of them unknown it could write a wrong one.
    const auto changeable = allAssignmentsRead();

    for (int p = 1; p <= numPresets; ++p)
    {
        auto& selector = *selectors[p - 1];
        selector.clear (juce::dontSendNotification);
        selector.addItem ("<none>", 1);

        for (int gpi = 1; gpi <= numGPIs; ++gpi)
            selector.addItem ("GPI " + juce::String (gpi), gpi + 1);

        selector.setSelectedId (isAssignmentRead (p) ? getAssignment (p) + 1 : 0, juce::dontSendNotification);
        selector.setEnabled (changeable);
    }
}

void PresetComponent::writeAssignments()
{
    for (int q = 1; q <= numPresets; ++q)
        writeParameter (assignmentParameter (q), (float) getAssignment (q));
}

//==============================================================================
bool PresetComponent::canShowNow() const
{
    // An open selector menu (or a dialog) is modal: rebuilding the selectors under it would pull
    // its items away. A name being typed is modal too, but it is one of the page's own labels,
    // which show leaves alone, so the rest of the page goes on refreshing.
    return ! isCurrentlyBlockedByAnotherModalComponent() || isParentOf (getCurrentlyModalComponent());
}

W9Page::Reader PresetComponent::makeReader() const
{
    return [] (W9Device& device, W9Readings& readings) {
        for (int p = 1; p <= numPresets; ++p)
        {
            readings.read (device, assignmentParameter (p));
            readings.readName (device, p);
        }

        return true;
    };
}

void PresetComponent::show (const W9Readings& readings)
{
    bool changed = false;

    for (int p = 1; p <= numPresets; ++p)
    {
        // An assignment the device did not answer is not known, and shows blank.
        const auto value = readings.valueOf (assignmentParameter (p));
        const auto read = value.has_value();

        // A number that names no GPI drives nothing: shown, and later written, as none.
        auto gpi = read ? W9Device::toSelection (*value) : 0;

        if (gpi < 0 || gpi > numGPIs)
            gpi = 0;

        if (gpi != getAssignment (p) || read != isAssignmentRead (p))
        {
            assignments[(size_t) (p - 1)] = (juce::uint16) gpi;
            assignmentsRead[(size_t) (p - 1)] = read;
            changed = true;
        }

        // Setting the text would close an open editor and drop what the user is typing: that
        // name is left to the user, and the device's is shown once the editor closes. A name
        // not answered shows blank.
        auto& label = *names[p - 1];

        if (! label.isBeingEdited())
            label.setText (readings.nameOf (p).value_or (juce::String()), juce::dontSendNotification);
    }

    if (changed)
        rebuildSelectors();
}

//==============================================================================
void PresetComponent::buttonClicked (juce::Button* button)
{
    for (int p = 1; p <= numPresets; ++p)
    {
        if (button == getButtons[p - 1])
            writeParameter (recallParameter, (float) p);
        else if (button == setButtons[p - 1])
            writeParameter (storeParameter, (float) p);
    }
}

void PresetComponent::comboBoxChanged (juce::ComboBox* box)
{
    const auto p = selectors.indexOf (box) + 1;
    const auto id = box->getSelectedId();

    // Only a GPI or "<none>" says anything; an emptied box has no choice to pass on.
    if (p < 1 || id < 1 || id > numGPIs + 1)
        return;

    const auto gpi = id - 1;
    assignments[(size_t) (p - 1)] = (juce::uint16) gpi;

    if (gpi != 0)
        for (int q = 1; q <= numPresets; ++q)
            if (q != p && getAssignment (q) == gpi)
                assignments[(size_t) (q - 1)] = 0;

    rebuildSelectors();
    writeAssignments();
}

void PresetComponent::labelTextChanged (juce::Label* label)
{
    const auto p = names.indexOf (static_cast<RestrictedLabel*> (label)) + 1;

    if (p >= 1)
        writeName (label->getText(), p);
}
