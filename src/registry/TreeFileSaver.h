#pragma once

#include "base/JuceCore.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class UserDialogs;

/** Saves a tree as its file (TreeFiles) with the disk work on a thread of its own, so that
    the window's thread never waits for a whole plant's file to be written and synced.

    The tree's content is taken on the calling (message) thread; the text is made, checked
    and written on the saver's thread. Saves reach the file in the order they were asked
    for; a save not yet started when a newer one comes is dropped, the newer one holding
    everything it held. When the tree cannot be written as XML the box "Error reading XML
    Data" is shown on the message thread and the file is left as it was.
*/
class TreeFileSaver : private juce::AsyncUpdater
{
public:
    TreeFileSaver (const juce::String& relativePath, UserDialogs& dialogs);

    /** Writes whatever is still waiting, then ends the thread. */
    ~TreeFileSaver() override;

    /** Takes the tree's content now and writes it soon. Call on the message thread. */
    void saveInBackground (const juce::ValueTree& tree);

    /** Takes the tree's content and waits until it is written; false when it could not be. */
    bool saveNow (const juce::ValueTree& tree);

    /** Waits until every save asked for so far has reached the file (or failed). */
    void waitUntilWritten();

    /** How many times the file was written. */
    int getNumSaves() const noexcept { return numSaves.load(); }

private:
    /** Queues the content; returns its sequence number, or 0 when there was nothing to save. */
    juce::uint64 queue (const juce::ValueTree& tree);
    void waitFor (juce::uint64 sequence);
    void run();
    void handleAsyncUpdate() override;

    const juce::String relativePath;
    UserDialogs& dialogs;

    std::mutex lock;
    std::condition_variable changed;
    std::unique_ptr<juce::XmlElement> waiting;
    juce::uint64 queued = 0, written = 0;
    bool lastWriteOk = true;
    bool quitting = false;
    std::atomic<int> numSaves { 0 };
    std::atomic<bool> unconvertible { false };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TreeFileSaver)
};
