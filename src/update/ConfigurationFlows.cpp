#include "update/ConfigurationFlows.h"

#include "registry/UserDialogs.h"
#include "update/ConfigurationFile.h"
#include "update/ConfigurationTransfer.h"

namespace
{
juce::File startFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
}

ConfigurationFlows::ConfigurationFlows (UserDialogs& d) : dialogs (d) {}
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
    juce::StringArray lines;
    bool ok = false;

    // The file is written only once the device has handed out its whole configuration.
    if (auto* browser = usableBrowserDevice (device))
        ok = ConfigurationTransfer::readConfiguration (*browser, lines) && ConfigurationFile::writeConfigurationFile (lines, file);

    if (! ok)
        report (errorMessage);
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
    bool ok = true;

    for (const auto& device : devices)
    {
        // Read afresh for every device, as the file may change between two of them.
        juce::StringArray lines;

        if (! ConfigurationFile::readConfigurationFile (file, lines))
        {
            ok = false;
            continue;
        }

        auto* browser = usableBrowserDevice (device);

        if (browser == nullptr || ! ConfigurationTransfer::writeConfiguration (*browser, lines))
            ok = false;
    }

    report (ok ? loadedMessage : errorMessage);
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

BrowserDevice* ConfigurationFlows::usableBrowserDevice (const DeviceRef<ZVKDevice>& device)
{
    auto* browser = dynamic_cast<BrowserDevice*> (device.get());

    // A running firmware update owns the device's connection until it ends.
    if (browser == nullptr || browser->isUpdating)
        return nullptr;

    return browser;
}
