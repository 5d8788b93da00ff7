#pragma once

#include "look/JuceGui.h"

#include <functional>

/** Shows the device view's context menus. The program shows JUCE's pop-up menus; tests answer
    with scripted choices.
*/
class MenuPresenter
{
public:
    virtual ~MenuPresenter() = default;

    /** Shows the menu at the mouse; onChosen gets the chosen item's id, or 0 when the menu was
        dismissed. It may run before the call returns.
    */
    virtual void showMenu (const juce::PopupMenu& menu, int minimumWidth, std::function<void (int)> onChosen) = 0;
};
