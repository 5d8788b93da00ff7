#include "app/FindMainWindow.h"

#include "app/MainContentComponent.h"

juce::ResizableWindow* findMainWindow()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::ResizableWindow*> (desktop.getComponent (i)))
            if (dynamic_cast<MainContentComponent*> (window->getContentComponent()) != nullptr)
                return window;

    return nullptr;
}
