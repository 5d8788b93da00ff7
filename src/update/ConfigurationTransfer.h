#pragma once

#include "comms/BrowserDevice.h"
#include "update/ConfigurationLines.h"

#include <functional>

/** Moves a browser device's configuration lines between the device and a list of lines, as
    bytes: what a device hands out goes back to a device unchanged.
*/
struct ConfigurationTransfer
{
    /** Asks the device for its lines (command 0x36, first line then next lines) until it says
        no more follow. The list is emptied first and holds every reply's bytes, each exactly as
        the device sent them. Returns whether the last exchange succeeded and no more lines
        follow. shouldStop, if given, is asked before every line: once it says yes, no more is
        asked and the read counts as failed (nothing on the device changes by stopping).
    */
    static bool readConfiguration (BrowserDevice& device, ConfigurationLines& lines,
                                   const std::function<bool()>& shouldStop = {});

    /** Sends each line as one frame (command 0x35), in order, without reading replies. Each
        line must already end with its line feed. Nothing at all is sent when any line is too
        long for one frame: a device must never be left with half a configuration. False for an
        empty list, a closed connection or a failed write.
    */
    static bool writeConfiguration (BrowserDevice& device, const ConfigurationLines& lines);

    /** Whether every line fits in the one frame it travels in. */
    static bool allLinesFit (const ConfigurationLines& lines);
};
