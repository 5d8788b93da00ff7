#include "app/MainContentComponent.h"

#include "app/RemoteColours.h"

MainContentComponent::MainContentComponent (UserDialogs& d, const DeviceTree::Options& options)
    : dialogs (d)
{
    deviceTree = std::make_unique<DeviceTree> (dialogs, options);
    deviceTree->addListener (this);
    deviceTree->rebuildDisplayTree();
    setSize (800, 600);
}

MainContentComponent::~MainContentComponent()
{
    deviceTree->removeListener (this);
    deviceTree.reset();
}

void MainContentComponent::dismissTransientWindows()
{
}

void MainContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

void MainContentComponent::resized()
{
}

void MainContentComponent::deviceTreeRebuilt()
{
}
