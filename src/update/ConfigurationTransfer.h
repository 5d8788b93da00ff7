#pragma once

#include "comms/BrowserDevice.h"

#include <functional>

/** Moves a browser device's configuration lines between the device and a list of texts. */
struct ConfigurationTransfer
{
    /** Asks the device for its lines (command 0x36, first line then next lines) until it says
        no more follow. The list is emptied first and holds every line received, each exactly as
        the device sent it. Returns whether the last exchange succeeded and no more lines follow.
        shouldStop, if given, is asked before every line: once it says yes, no more is
        asked and the read counts as failed (nothing on the device changes by stopping).
    */
    static bool readConfiguration (BrowserDevice& device, juce::StringArray& lines,
                                   const std::function<bool()>& shouldStop = {});

    /** Sends each text as one frame (command 0x35), in order, without reading replies. Each
        text must already end with its line feed. Nothing at all is sent when any text is too
        long for one frame: a device must never be left with half a configuration. False for an
        empty list, a closed connection or a failed write.
    */
    static bool writeConfiguration (BrowserDevice& device, const juce::StringArray& lines);

    /** Whether every text fits in the one frame it travels in. */
    static bool allLinesFit (const juce::StringArray& lines);
};
