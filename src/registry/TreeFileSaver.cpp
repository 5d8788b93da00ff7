#include "registry/TreeFileSaver.h"

#include "registry/TreeFiles.h"
#include "registry/UserDialogs.h"

TreeFileSaver::TreeFileSaver (const juce::String& path, UserDialogs& d)
    : relativePath (path), dialogs (d)
{
    thread = std::thread ([this] { run(); });
}

TreeFileSaver::~TreeFileSaver()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        quitting = true;
    }

    changed.notify_all();
    thread.join();
    cancelPendingUpdate();
}

juce::uint64 TreeFileSaver::queue (const juce::ValueTree& tree)
{
    auto xml = TreeFiles::storableXml (tree);

    if (xml == nullptr)
        return 0;

    juce::uint64 sequence;

    {
        const std::lock_guard<std::mutex> guard (lock);
        waiting = std::move (xml);
        sequence = ++queued;
    }

    changed.notify_all();
    return sequence;
}

void TreeFileSaver::saveInBackground (const juce::ValueTree& tree)
{
    if (queue (tree) == 0)
        dialogs.showMessage ("ZVK Remote", "Error reading XML Data", "OK");
}

bool TreeFileSaver::saveNow (const juce::ValueTree& tree)
{
    const auto sequence = queue (tree);

    if (sequence == 0)
    {
        dialogs.showMessage ("ZVK Remote", "Error reading XML Data", "OK");
        return false;
    }

    waitFor (sequence);

    // A failure found by the thread is shown here, at once, rather than later.
    if (unconvertible.exchange (false))
    {
        cancelPendingUpdate();
        dialogs.showMessage ("ZVK Remote", "Error reading XML Data", "OK");
    }

    const std::lock_guard<std::mutex> guard (lock);
    return lastWriteOk;
}

void TreeFileSaver::waitUntilWritten()
{
    juce::uint64 sequence;

    {
        const std::lock_guard<std::mutex> guard (lock);
        sequence = queued;
    }

    waitFor (sequence);
}

void TreeFileSaver::waitFor (juce::uint64 sequence)
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [this, sequence] { return written >= sequence; });
}

void TreeFileSaver::run()
{
    juce::Thread::setCurrentThreadName ("ZVK Tree Saver");

    for (;;)
    {
        std::unique_ptr<juce::XmlElement> xml;
        juce::uint64 sequence;

        {
            std::unique_lock<std::mutex> guard (lock);
            changed.wait (guard, [this] { return quitting || waiting != nullptr; });

            if (waiting == nullptr)
                return;   // quitting, with everything written

            xml = std::move (waiting);
            sequence = queued;
        }

        const auto text = TreeFiles::verifiedText (*xml);
        xml.reset();

        bool ok = false;

        if (text.isEmpty())
        {
            unconvertible = true;
            triggerAsyncUpdate();
        }
        else
        {
            ok = TreeFiles::writeText (relativePath, text);

            if (ok)
                ++numSaves;
        }

        {
            const std::lock_guard<std::mutex> guard (lock);
            written = sequence;
            lastWriteOk = ok;
        }

        changed.notify_all();
    }
}

void TreeFileSaver::handleAsyncUpdate()
{
    if (unconvertible.exchange (false))
        dialogs.showMessage ("ZVK Remote", "Error reading XML Data", "OK");
}
