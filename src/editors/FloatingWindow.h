#pragma once

#include "editors/DeviceEditor.h"

/** The window of one device's editor. It opens at the bounds stored in the device's node and
    writes its bounds back there on every move and resize; its close button only asks for the
    editor to be closed, by clearing the node's open flag. Escape or Ctrl+W, when no control
    inside takes the key itself, asks the same.
*/
class FloatingWindow : public juce::DocumentWindow
{
public:
    /** Takes ownership of content. */
    FloatingWindow (const juce::String& title, DeviceEditor* content);
    ~FloatingWindow() override;

    DeviceEditor* getEditor() const noexcept { return editor.get(); }

    void resized() override;
    void moved() override;
    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress&) override;

    /** True for the keys that close an editor window: Escape, Ctrl+W. */
    static bool isCloseKey (const juce::KeyPress&);

    /** A window of fixed size gives its content the whole width, without the framework's
        one-pixel frame: a fixed-size editor is laid out for exactly that.
    */
    juce::BorderSize<int> getBorderThickness() override;

private:
    void storeBounds();

    std::unique_ptr<DeviceEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatingWindow)
};
