#pragma once

#include "look/JuceGui.h"

/** The first top-level window on the desktop, in the desktop's order, that is a resizable
    window whose content is the main content component; null when there is none. Dialogs use
    it as their parent.
*/
juce::ResizableWindow* findMainWindow();
