#pragma once

#include "SimulatedDevice.h"

#include <string>
#include <vector>

namespace devsim
{
/** A whole plant of devices on consecutive addresses, for trying the program at scale.

    "mix@127.60.0.1:0,count=1000,http=none" is a thousand devices from 127.60.0.1 upwards
    (host numbers 0 and 255 are skipped), W9s and browser devices taking turns; the kind may
    also be "w9" or "browser". Every other option is a device option and applies to each one.
*/
struct SimPlant
{
    /** Parses the description into one configuration per device; false with the reason. */
    static bool parse (const std::string& description, std::vector<DeviceConfig>& devices, std::string& error);

    /** The next IPv4 address after address that is neither a .0 nor a .255; empty past the end. */
    static std::string nextAddress (const std::string& address);

    /** Raises this process's limit of open files to at least wanted where the hard limit
        allows: each device takes a listening socket and one per open connection.
        False when it stays below wanted.
    */
    static bool raiseOpenFileLimit (long wanted);

    /** Open files a plant of this many devices may need: a listener, a connection and a
        web page each, with room for the rest of the process.
    */
    static long filesNeeded (size_t numDevices) { return (long) numDevices * 4 + 256; }
};
}
