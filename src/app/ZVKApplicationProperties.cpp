#include "app/ZVKApplicationProperties.h"

#include "registry/AppDataFolder.h"
#include "registry/DeviceIds.h"
#include "registry/TreeFiles.h"

namespace
{
bool isReadableSettingsFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() == 0)
        return true;

    auto xml = juce::parseXML (file);
    return xml != nullptr && xml->hasTagName ("PROPERTIES");
}
}

juce::PropertiesFile::Options ZVKApplicationProperties::storageOptions()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "ZVK Remote";
    // An absolute folder: JUCE's Linux default would be a folder in the home directory.
    o.folderName = getProgramFolder().getFullPathName();
    o.filenameSuffix = "settings";
    o.osxLibrarySubFolder = "Application Support";
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.millisecondsBeforeSaving = 1000;
    o.commonToAllUsers = false;
    return o;
}

juce::File ZVKApplicationProperties::settingsFile()
{
    return storageOptions().getDefaultFile();
}

ZVKApplicationProperties::ZVKApplicationProperties()
{
    const auto storage = storageOptions();

    // JUCE would read an unparsable file as empty and then write over it.
    if (const auto file = storage.getDefaultFile(); ! isReadableSettingsFile (file))
        unreadableFileKept = TreeFiles::moveAside (file);

    setStorageParameters (storage);

    auto* user = getUserSettings();
    const auto key = DeviceIds::DoUDPBroadcast.toString();
    const bool broadcast = user->getBoolValue (key, true);
    user->setValue (key, broadcast);

    // Serving the metrics is for a plant that asks for it: off until the user turns it on.
    const auto metricsKey = DeviceIds::ServeMetrics.toString();
    user->setValue (metricsKey, user->getBoolValue (metricsKey, false));

    // Notifications on the desktop are for those who ask for them: off until turned on.
    const auto notificationsKey = DeviceIds::DesktopNotifications_.toString();
    user->setValue (notificationsKey, user->getBoolValue (notificationsKey, false));
    user->save();

    const auto& stored = user->getAllProperties();

    for (int i = 0; i < stored.size(); ++i)
        if (const auto name = stored.getAllKeys()[i]; name.isNotEmpty())
            settingsTree.setProperty (juce::Identifier (name), stored.getAllValues()[i].getIntValue() == 1, nullptr);

    settingsTree.addListener (this);
}

ZVKApplicationProperties::~ZVKApplicationProperties()
{
    settingsTree.removeListener (this);
}

void ZVKApplicationProperties::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == DeviceIds::ResetDeviceTree)
        return;

    if (tree.hasProperty (property))
        getUserSettings()->setValue (property.toString(), (bool) tree[property]);
    else
        getUserSettings()->removeValue (property.toString());
}
