#pragma once

#include <string>
#include <vector>

/** A browser device's configuration on its way between a device, a ".SET" file and another
    device: one entry per line, each holding the line's bytes exactly as they came. They are
    bytes, not text: a device may hand out any bytes (Latin-1 letters, control characters, a
    letter cut in two by the end of a reply), and the next device must get them back unchanged.
*/
using ConfigurationLines = std::vector<std::string>;

/** A device that kept saying more lines follow, or a file of more lines than this, is no
    configuration any device handed out: neither is read further.
*/
constexpr size_t maxConfigurationLines = 10000;
