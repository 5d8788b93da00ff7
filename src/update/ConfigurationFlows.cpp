#include "update/ConfigurationFlows.h"

#include "registry/UserDialogs.h"
#include "update/ConfigurationFile.h"
#include "update/ConfigurationFileCheck.h"
#include "update/ConfigurationTransfer.h"
#include "update/FailureReport.h"

namespace
{
juce::File startFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
}

/** The devices of one load that have not ended yet, and whether all so far succeeded. Only
    completions, on the message thread, look at it.
*/
struct ConfigurationFlows::LoadRun
{
    size_t remaining = 0;
    bool ok = true;
    FailureReport failures { errorMessage };
};

ConfigurationFlows::ConfigurationFlows (UserDialogs& d, DeviceWorkers& w, OwnerLookup o)
    : dialogs (d), workers (w), owners (std::move (o))
{
}

ConfigurationFlows::~ConfigurationFlows() = default;

//==============================================================================
void ConfigurationFlows::saveConfiguration (ZVKDevice& device)
{
    juce::WeakReference<ConfigurationFlows> self (this);
    DeviceRef<ZVKDevice> ref (&device);

    dialogs.chooseFileToSave (saveTitle, startFolder(), ConfigurationFile::pattern,
                              [self, ref] (std::optional<juce::File> chosen) {
                                  if (self != nullptr && chosen.has_value())
                                      self->saveWithExtension (ref, *chosen);
                              });
}

void ConfigurationFlows::saveWithExtension (const DeviceRef<ZVKDevice>& device, const juce::File& chosen)
{
    // A file without the extension could never be loaded again. The chooser warned only about
    // the name as typed, so replacing an existing file of the full name is asked about here.
    if (ConfigurationFile::hasConfigurationExtension (chosen))
    {
        saveTo (device, chosen);
        return;
    }

    const auto file = chosen.getSiblingFile (chosen.getFileName() + ConfigurationFile::extension);

    if (! file.exists())
    {
        saveTo (device, file);
        return;
    }

    juce::WeakReference<ConfigurationFlows> self (this);

    dialogs.askTwoButtons ("ZVK Remote", file.getFileName() + " already exists. Do you want to replace it?",
                           "Replace", "Cancel",
                           [self, device, file] (bool replace) {
                               if (self != nullptr && replace)
                                   self->saveTo (device, file);
                           });
}

void ConfigurationFlows::saveTo (const DeviceRef<ZVKDevice>& device, const juce::File& file)
{
    auto browser = usableBrowserDevice (device);

    if (browser == nullptr)
    {
        FailureReport failures (errorMessage);
        addUnusable (failures, device);
        report (failures.getText());
        return;
    }

    juce::WeakReference<ConfigurationFlows> self (this);
    auto* pool = &workers;
    ++numRunning;

    // The job and then its completion hold the device object, as the registry's own jobs do:
    // one replaced meanwhile ends the transfer on its old connection and dies on this thread.
    workers.run ([self, browser, file, pool]() -> DeviceWorkers::Completion {
        ConfigurationLines lines;
        bool ok = false;

        {
            const auto lock = browser->lockExchanges();

            // A quit stops the reading: the device is only asked, never changed, by a save.
            if (! browser->isUpdating)
                ok = ConfigurationTransfer::readConfiguration (*browser, lines, [pool] { return pool->isStopping(); });
        }

        // The file is written only once the device has handed out its whole configuration.
        const bool read = ok;
        ok = ok && ConfigurationFile::writeConfigurationFile (lines, file);

        return [self, browser, ok, read, file] {
            if (self == nullptr)
                return;

            --self->numRunning;

            if (! ok)
            {
                FailureReport failures (errorMessage);
                failures.add (*browser, read ? "the file " + file.getFullPathName().quoted() + " could not be written" : juce::String ("it did not hand out its whole configuration; no file was written"));
                self->report (failures.getText());
            }
        };
    });
}

//==============================================================================
void ConfigurationFlows::loadConfigurations (std::vector<DeviceRef<ZVKDevice>> devices)
{
    juce::WeakReference<ConfigurationFlows> self (this);

    dialogs.chooseFileToOpen (loadTitle, startFolder(), ConfigurationFile::pattern,
                              [self, devices = std::move (devices)] (std::optional<juce::File> chosen) {
                                  if (self != nullptr && chosen.has_value())
                                      self->loadFrom (*chosen, devices);
                              });
}

void ConfigurationFlows::loadFrom (const juce::File& file, const std::vector<DeviceRef<ZVKDevice>>& devices)
{
    auto run = std::make_shared<LoadRun>();
    std::vector<std::shared_ptr<BrowserDevice>> usable;

    for (const auto& device : devices)
    {
        if (auto browser = usableBrowserDevice (device))
        {
            usable.push_back (std::move (browser));
        }
        else
        {
            run->ok = false;
            addUnusable (run->failures, device);
        }
    }

    // What is wrong with the file itself is the reason for every device it did not reach.
    const auto fileProblem = ConfigurationFileCheck::problemWith (file);

    if (usable.empty())
    {
        report (run->ok ? loadedMessage : run->failures.getText());
        return;
    }

    juce::WeakReference<ConfigurationFlows> self (this);
    run->remaining = usable.size();
    ++numRunning;

    // Every device has a job of its own: a slow one does not hold up the others, and the
    // message waits for the last of them.
    for (auto& browser : usable)
    {
        workers.run ([self, browser, file, run, fileProblem]() -> DeviceWorkers::Completion {
            // Read afresh for every device, as the file may change between two of them.
            ConfigurationLines lines;
            bool ok = ConfigurationFile::readConfigurationFile (file, lines);
            bool connected = true;

            if (ok)
            {
                const auto lock = browser->lockExchanges();
                connected = browser->isConnected();
                ok = ! browser->isUpdating && ConfigurationTransfer::writeConfiguration (*browser, lines);
            }

            return [self, browser, run, ok, connected, fileProblem] {
                run->ok = run->ok && ok;

                if (! ok)
                {
                    if (fileProblem.isNotEmpty())
                        run->failures.add (*browser, fileProblem + "; nothing was sent");
                    else
                        run->failures.add (*browser, connected ? "it stopped answering while taking the configuration" : "it is not connected");
                }

                if (--run->remaining > 0 || self == nullptr)
                    return;

                --self->numRunning;
                self->report (run->ok ? loadedMessage : run->failures.getText());
            };
        });
    }
}

//==============================================================================
void ConfigurationFlows::queueForLoad (ZVKDevice& device)
{
    for (const auto& ref : waiting)
        if (ref.get() == &device)
            return;

    waiting.emplace_back (&device);
}

void ConfigurationFlows::loadQueued()
{
    auto devices = std::move (waiting);
    waiting.clear();

    if (! devices.empty())
        loadConfigurations (std::move (devices));
}

void ConfigurationFlows::report (const juce::String& message)
{
    dialogs.showMessage ("ZVK Remote", message);
}

void ConfigurationFlows::addUnusable (FailureReport& failures, const DeviceRef<ZVKDevice>& device) const
{
    auto* object = device.get();

    if (object == nullptr)
        failures.add ("A device no longer in the list", "it was removed before its turn");
    else if (object->isUpdating)
        failures.add (*object, "a firmware update is running on it");
    else
        failures.add (*object, "it is not connected");
}

std::shared_ptr<BrowserDevice> ConfigurationFlows::usableBrowserDevice (const DeviceRef<ZVKDevice>& device) const
{
    auto* object = device.get();

    // A running firmware update owns the device's connection until it ends.
    if (object == nullptr || object->isUpdating || owners == nullptr)
        return {};

    // An object the registry no longer files has been replaced or cleared away.
    return std::dynamic_pointer_cast<BrowserDevice> (owners (object));
}
