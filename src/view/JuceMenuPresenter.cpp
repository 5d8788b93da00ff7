#include "view/JuceMenuPresenter.h"

void JuceMenuPresenter::showMenu (const juce::PopupMenu& menu, int minimumWidth, std::function<void (int)> onChosen)
{
    auto shown = menu;
    shown.showMenuAsync (juce::PopupMenu::Options().withMinimumWidth (minimumWidth).withMousePosition(),
                         [onChosen = std::move (onChosen)] (int result) {
                             if (onChosen)
                                 onChosen (result);
                         });
}
