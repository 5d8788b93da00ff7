#include "editors/FloatingWindow.h"

#include "registry/DeviceIds.h"

FloatingWindow::FloatingWindow (const juce::String& title, DeviceEditor* content)
    : DocumentWindow (title, juce::Colour (0xffffffff),
                      DocumentWindow::minimiseButton | DocumentWindow::closeButton, true)
{
    editor.reset (content);

    auto bounds = juce::Rectangle<int>::fromString (editor->getNode()[DeviceIds::WindowPosition_RO].toString());

    // A stored text without a size would give a window nobody can see or reach.
    if (bounds.isEmpty())
        bounds = juce::Rectangle<int>::fromString (DeviceIds::defaultEditorWindowPosition);

    setBounds (bounds);
    setContentNonOwned (editor.get(), false);
    setResizable (true, true);
    setUsingNativeTitleBar (false);
    setTitleBarTextCentred (false);
    setVisible (true);
}

FloatingWindow::~FloatingWindow()
{
    clearContentComponent();
    editor.reset();
}

void FloatingWindow::resized()
{
    DocumentWindow::resized();
    storeBounds();
}

void FloatingWindow::moved()
{
    DocumentWindow::moved();
    storeBounds();
}

void FloatingWindow::storeBounds()
{
    if (editor != nullptr)
        editor->getNode().setProperty (DeviceIds::WindowPosition_RO, getBounds().toString(), nullptr);
}

juce::BorderSize<int> FloatingWindow::getBorderThickness()
{
    return isResizable() ? DocumentWindow::getBorderThickness() : juce::BorderSize<int>();
}

void FloatingWindow::closeButtonPressed()
{
    // The main content listens to the flag and deletes this window.
    if (editor != nullptr)
        editor->getNode().setProperty (DeviceIds::DeviceOpen_RO, false, nullptr);
}

bool FloatingWindow::isCloseKey (const juce::KeyPress& key)
{
    // Letter keys compare without regard to case.
    return key == juce::KeyPress (juce::KeyPress::escapeKey) || key == juce::KeyPress ('w', juce::ModifierKeys::ctrlModifier, 0);
}

bool FloatingWindow::keyPressed (const juce::KeyPress& key)
{
    // A key reaches the window only when the control with the focus did not use it: Escape in a
    // name being typed cancels the typing, and only a second Escape closes the window.
    if (isCloseKey (key))
    {
        closeButtonPressed();
        return true;
    }

    return DocumentWindow::keyPressed (key);
}
