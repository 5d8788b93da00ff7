#pragma once

#include "comms/ZVKDevice.h"

#include <map>
#include <memory>
#include <vector>

/** The registry's device objects, one per MAC text.

    The objects are shared with the jobs under way on a device, which keep it alive until their
    completions have run; an object dies on the message thread.
*/
class DeviceMap
{
public:
    /** The device object for a MAC text, or null. */
    ZVKDevice* get (const juce::String& macAddress) const;

    /** The same, shared. */
    std::shared_ptr<ZVKDevice> getShared (const juce::String& macAddress) const;

    /** The map's owner of this object, or null when it is not filed. */
    std::shared_ptr<ZVKDevice> owningPointerFor (const ZVKDevice* device) const;

    /** Files an object under the MAC text it reports now; one that was filed under another
        moves (one object never sits under two keys). Returns the object it replaced, if any.
    */
    std::shared_ptr<ZVKDevice> put (const std::shared_ptr<ZVKDevice>& device);

    /** Every object, in MAC text order; a copy, as what a caller sets off may change the map. */
    std::vector<std::shared_ptr<ZVKDevice>> all() const;

    /** True while some device takes a firmware image. */
    bool isAnyUpdating() const;

    void clear() { devices.clear(); }

    /** Lets the object of a MAC text go (jobs under way keep it until they have ended). */
    void remove (const juce::String& macAddress) { devices.erase (macAddress); }

private:
    std::map<juce::String, std::shared_ptr<ZVKDevice>> devices;
};
