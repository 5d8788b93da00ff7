#pragma once

#include "view/MenuPresenter.h"

/** The program's context menus: JUCE's pop-up menus, shown asynchronously at the mouse. */
class JuceMenuPresenter : public MenuPresenter
{
public:
    JuceMenuPresenter() = default;

    void showMenu (const juce::PopupMenu& menu, int minimumWidth, std::function<void (int)> onChosen) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceMenuPresenter)
};
