#pragma once

#include "base/JuceCore.h"

#include <memory>

class TreeFileSaver;
class UserDialogs;

/** The known-device file: the registry tree as it is stored.

    A burst of changes is written once, half a second after the last (on a thread of the
    saver's, as writing and syncing a plant's file takes longer than a frame); filing and
    quitting write at once. A file that exists but cannot be read is moved aside at start-up
    so that the next save cannot destroy it.
*/
class KnownDeviceFile : private juce::Timer
{
public:
    /** path is the file's name below the program's folder; registryTree is the registry's own
        member, which load() replaces with what it reads.
    */
    KnownDeviceFile (const juce::String& path, juce::ValueTree& registryTree, UserDialogs& dialogs);
    ~KnownDeviceFile() override;

    /** Reads the file into the registry tree, if there is one. */
    void load();

    /** Writes the registry tree now. */
    void saveNow();

    /** Hands the registry tree to the saver's thread now. */
    void saveInBackground();

    /** Writes the registry tree once no further change has come for half a second. */
    void saveSoon();

    /** Stops the pending save, if any. */
    void cancelSaveSoon();

    /** Empties the file, after any save still on its way. */
    void clear();

    /** How many times the file was written; lets tests see the debounce. */
    int getNumSaves() const noexcept;

    /** The file moved aside at start-up because it could not be read, if any. */
    juce::File getUnreadableFileKept() const { return unreadableFileKept; }

private:
    void timerCallback() override;

    const juce::String path;
    juce::ValueTree& registryTree;
    std::unique_ptr<TreeFileSaver> saver;
    juce::File unreadableFileKept;
    bool saveDue = false;

    JUCE_DECLARE_NON_COPYABLE (KnownDeviceFile)
};
