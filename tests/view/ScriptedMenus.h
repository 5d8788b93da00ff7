#pragma once

#include "view/MenuPresenter.h"

#include <deque>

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
    std::deque<int> choices;        // 0 = dismissed

    void showMenu (const juce::PopupMenu& menu, int minimumWidth, std::function<void (int)> onChosen) override
    {
        Shown s;
        s.minimumWidth = minimumWidth;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            s.items.add (juce::String (it.getItem().itemID) + ":" + it.getItem().text);

        shown.push_back (s);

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
