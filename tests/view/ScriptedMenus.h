#pragma once

#include "view/MenuPresenter.h"

#include <deque>
#include <functional>

namespace zvktest
{
/** Scripted answers to the device view's context menus; records every menu shown. */
class ScriptedMenus : public MenuPresenter
{
public:
    struct Shown
    {
        juce::StringArray items;   // "id:text"
        int minimumWidth = 0;
    };

    std::vector<Shown> shown;
    std::deque<int> choices;   // 0 = dismissed

    /** With hold, the menu stays open: the answer waits in held until answerHeld. */
    bool hold = false;
    std::function<void (int)> held;

    void answerHeld (int choice)
    {
        auto answer = std::move (held);
        held = nullptr;

        if (answer)
            answer (choice);
    }

    void showMenu (const juce::PopupMenu& menu, int minimumWidth, std::function<void (int)> onChosen) override
    {
        Shown s;
        s.minimumWidth = minimumWidth;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            s.items.add (juce::String (it.getItem().itemID) + ":" + it.getItem().text);

        shown.push_back (s);

        if (hold)
        {
            held = std::move (onChosen);
            return;
        }

        int choice = 0;

        if (! choices.empty())
        {
            choice = choices.front();
            choices.pop_front();
        }

        if (onChosen)
            onChosen (choice);
    }
};
}
