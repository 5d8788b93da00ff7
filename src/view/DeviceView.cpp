#include "view/DeviceView.h"

#include "view/DeviceViewEditor.h"
#include "view/JuceMenuPresenter.h"

DeviceView::DeviceView (UserDialogs& dialogs)
    : ownMenus (std::make_unique<JuceMenuPresenter>())
{
    setName ("Device View");
    editor = std::make_unique<Editor> (dialogs, *ownMenus);
    addAndMakeVisible (*editor);
    setVisible (true);
}

DeviceView::DeviceView (UserDialogs& dialogs, MenuPresenter& menus)
{
    setName ("Device View");
    editor = std::make_unique<Editor> (dialogs, menus);
    addAndMakeVisible (*editor);
    setVisible (true);
}

DeviceView::~DeviceView()
{
    editor.reset();
}

void DeviceView::resized()
{
    editor->setBounds (getLocalBounds());
}
