#pragma once

#include "SimulatedDevice.h"

#include <string>

namespace devsim
{
/** The whole HTTP/1.0 response a browser device gives to a request whose head is
    requestHead: its status page for "GET /" or "GET /index.html", otherwise 404.
*/
std::string webPageResponse (const std::string& requestHead, const SimulatedDevice& device);
}
