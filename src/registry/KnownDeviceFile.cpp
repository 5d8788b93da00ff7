#include "registry/KnownDeviceFile.h"

#include "registry/TreeFileSaver.h"
#include "registry/TreeFiles.h"

KnownDeviceFile::KnownDeviceFile (const juce::String& p, juce::ValueTree& tree, UserDialogs& dialogs)
    : path (p), registryTree (tree), saver (std::make_unique<TreeFileSaver> (path, dialogs))
{
}

KnownDeviceFile::~KnownDeviceFile()
{
    stopTimer();
}

void KnownDeviceFile::load()
{
    const auto file = TreeFiles::fileFor (path);

    if (TreeFiles::loadTreeFromFile (path, registryTree))
        return;

    // A file that exists but cannot be read must survive the next save.
    if (TreeFiles::isUnreadable (file))
        unreadableFileKept = TreeFiles::moveAside (file);
}

void KnownDeviceFile::saveNow()
{
    saver->saveNow (registryTree);
}

void KnownDeviceFile::saveInBackground()
{
    saver->saveInBackground (registryTree);
}

void KnownDeviceFile::saveSoon()
{
    saveDue = true;
    stopTimer();
    startTimer (500);
}

void KnownDeviceFile::cancelSaveSoon()
{
    stopTimer();
}

void KnownDeviceFile::timerCallback()
{
    stopTimer();

    if (saveDue)
    {
        saveDue = false;

        // With a plant online, writing and syncing the file takes longer than a frame.
        saver->saveInBackground (registryTree);
    }
}

void KnownDeviceFile::clear()
{
    // A save still on its way must not bring the devices back after the file is cleared.
    saver->waitUntilWritten();
    TreeFiles::clearFile (path);
}

int KnownDeviceFile::getNumSaves() const noexcept
{
    return saver->getNumSaves();
}
