#pragma once

#include "base/JuceCore.h"

/** Every node type and property name of the registry tree, the display tree and the settings
    tree, defined once for the whole program. Names ending in "_RO" are written by the program
    only and never shown in the property editor.
*/
namespace DeviceIds
{
// Node types
inline const juce::Identifier Devices { "Devices" };
inline const juce::Identifier Browser { "Browser" };
inline const juce::Identifier W9 { "W9" };

// Device properties from the device's own property list
inline const juce::Identifier DeviceType { "DeviceType" };
inline const juce::Identifier DeviceModel { "DeviceModel" };
inline const juce::Identifier DeviceName { "DeviceName" };
inline const juce::Identifier IPAddress { "IPAddress" };
inline const juce::Identifier MacAddress { "MacAddress" };
inline const juce::Identifier HardwareVersion { "HardwareVersion" };
inline const juce::Identifier FirmwareVersion { "FirmwareVersion" };

// When the device last answered ("2026-12-16 15:20:31", local time): kept in the known-device
// file and shown, never sent to a device
inline const juce::Identifier LastSeen { "LastSeen" };

// Program-written state and view requests
inline const juce::Identifier DeviceOpen_RO { "DeviceOpen_RO" };
inline const juce::Identifier WindowPosition_RO { "WindowPosition_RO" };
inline const juce::Identifier Online_RO { "Online_RO" };
inline const juce::Identifier DeviceInUpdateMode_RO { "DeviceInUpdateMode_RO" };
inline const juce::Identifier DeviceHasBrowserEditor_RO { "DeviceHasBrowserEditor_RO" };
inline const juce::Identifier DeviceWantsUpdate_RO { "DeviceWantsUpdate_RO" };
inline const juce::Identifier DeviceUpdateProgress_RO { "DeviceUpdateProgress_RO" };
inline const juce::Identifier DeviceUpdateSection_RO { "DeviceUpdateSection_RO" };
inline const juce::Identifier DeviceUpdateComplete_RO { "DeviceUpdateComplete_RO" };
inline const juce::Identifier DeviceUpdateFailed_RO { "DeviceUpdateFailed_RO" };   // the last update failed
inline const juce::Identifier DeviceWantsLoadConfig_RO { "DeviceWantsLoadConfig_RO" };
inline const juce::Identifier DeviceLoadConfigs_RO { "DeviceLoadConfigs_RO" };
inline const juce::Identifier DeviceSaveConfig_RO { "DeviceSaveConfig_RO" };
inline const juce::Identifier NodeDescription_RO { "NodeDescription_RO" };
inline const juce::Identifier NodeSelected_RO { "NodeSelected_RO" };

// The alarms a device reports now, shown on its row; a display-tree property that is never
// mirrored into the registry tree, so it never reaches the known-device file.
inline const juce::Identifier DeviceAlarms_RO { "DeviceAlarms_RO" };

// Grouping and sort terms
inline const juce::Identifier Property { "Property" };
inline const juce::Identifier Value { "Value" };
inline const juce::Identifier FilterType { "FilterType" };
inline const juce::Identifier Filter_ { "Filter_" };
inline const juce::Identifier Name { "Name" };
inline const juce::Identifier Enabled { "Enabled" };
inline const juce::String allText { "All" };
inline const juce::String notAvailableText { "N/A" };

// Merged property tree of the property editor
inline const juce::String mergedValueText { "------" };

// Settings tree
inline const juce::Identifier PropTree { "PropTree" };
inline const juce::Identifier DoUDPBroadcast { "Do UDP Broadcast" };
inline const juce::Identifier ResetDeviceTree { "Reset Device Tree" };
inline const juce::Identifier ServeMetrics { "Serve Metrics" };
inline const juce::Identifier DesktopNotifications_ { "Desktop Notifications" };

// Default bounds, as rectangle text
inline const juce::String defaultMainWindowPosition { "100 100 800 600" };
inline const juce::String defaultEditorWindowPosition { "30 30 750 500" };

}
