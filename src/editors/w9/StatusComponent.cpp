#include "editors/w9/StatusComponent.h"

namespace
{
struct LampPlace
{
    int x, y, initialState;
};

// In the order of StatusComponent::Lamp.
// clang-format off
    const LampPlace lampPlaces[StatusComponent::numLamps] =
    {
        {  72, 167, LedComponent::on },  {  72, 189, LedComponent::on },  {  72, 211, LedComponent::on },  {  72, 233, LedComponent::on },
        { 192, 167, LedComponent::on },  { 192, 189, LedComponent::off }, { 192, 211, LedComponent::off }, { 192, 233, LedComponent::off },
        { 312, 167, LedComponent::off }, { 312, 189, LedComponent::on },  { 312, 211, LedComponent::off },
        { 432, 167, LedComponent::off }, { 432, 189, LedComponent::off }, { 432, 211, LedComponent::fault },
        { 552, 167, LedComponent::on },  { 552, 189, LedComponent::on },
        { 100, 325, LedComponent::on },  { 100, 347, LedComponent::on },
    };
// clang-format on

constexpr int lampSize = 11;

/** How a lamp shows its parameter when the parameter is off. */
enum class WhenOff
{
    grey,
    cross,
    crossIfSyncSource
};

struct LampReading
{
    int parameter;
    StatusComponent::Lamp lamp;
    WhenOff whenOff;
    int syncSource;   // for crossIfSyncSource: the source value that makes this input the one in use
};

constexpr int syncSourceParameter = 1026;

// The read order of one refresh, after the sync source (which comes fifth, see below).
// clang-format off
    const LampReading lampsBeforeSyncSource[] =
    {
        { 1280, StatusComponent::locked12, WhenOff::cross, 0 },
        { 1281, StatusComponent::locked34, WhenOff::cross, 0 },
        { 1282, StatusComponent::locked56, WhenOff::cross, 0 },
        { 1283, StatusComponent::locked78, WhenOff::cross, 0 },
    };
// clang-format on

// clang-format off
    const LampReading lampsAfterSyncSource[] =
    {
        { 1284, StatusComponent::syncSRC,        WhenOff::grey,              0 },
        { 1285, StatusComponent::syncAES,        WhenOff::crossIfSyncSource, 1 },
        { 1286, StatusComponent::syncINT,        WhenOff::grey,              0 },
        { 1287, StatusComponent::syncEXT,        WhenOff::crossIfSyncSource, 3 },
        { 1288, StatusComponent::controlGPIO,    WhenOff::grey,              0 },
        { 1296, StatusComponent::controlETH,     WhenOff::grey,              0 },
        { 1297, StatusComponent::controlUSB,     WhenOff::grey,              0 },
        { 1289, StatusComponent::metadataVREF,   WhenOff::cross,             0 },
        { 1290, StatusComponent::metadataIN,     WhenOff::grey,              0 },
        { 1291, StatusComponent::metadataOUT,    WhenOff::grey,              0 },
        { 1292, StatusComponent::supplyPSU1,     WhenOff::cross,             0 },
        { 1293, StatusComponent::supplyPSU2,     WhenOff::cross,             0 },
        {    7, StatusComponent::upmixRunning,   WhenOff::cross,             0 },
        {  266, StatusComponent::downmixRunning, WhenOff::cross,             0 },
    };
// clang-format on

/** The lamp's state for a value as read, or nothing when the state cannot be known: the value
    was not answered, or the lamp's rule needs the sync source and that was not answered.
*/
std::optional<int> lampState (const LampReading& reading, std::optional<float> value, std::optional<int> syncSource)
{
    if (! value.has_value())
        return std::nullopt;

    if (W9Device::isOn (*value))
        return LedComponent::on;

    switch (reading.whenOff)
    {
        case WhenOff::grey: return LedComponent::off;
        case WhenOff::cross: return LedComponent::fault;

        case WhenOff::crossIfSyncSource:
            if (! syncSource.has_value())
                return std::nullopt;

            return *syncSource == reading.syncSource ? LedComponent::fault : LedComponent::off;
    }

    return LedComponent::off;
}

void showLamp (LedComponent& lamp, std::optional<int> state)
{
    if (state.has_value())
        lamp.setState (*state);
    else
        lamp.showNotRead();
}
}

//==============================================================================
StatusComponent::StatusComponent()
    : W9Page (200)
{
    for (int i = 0; i < numLamps; ++i)
    {
        auto& place = lampPlaces[i];
        addAndMakeVisible (lamps[i]);
        lamps[i].setBounds (place.x, place.y, lampSize, lampSize);
        lamps[i].setState (place.initialState);

        // Nothing is claimed before the first read has come back.
        lamps[i].showNotRead();
    }

    for (int n = 0; n < numMeters; ++n)
    {
        addAndMakeVisible (inputMeters[n]);
        inputMeters[n].setBounds (134 + 20 * n, 300, 12, 90);
    }

    for (int n = 0; n < numMeters; ++n)
    {
        addAndMakeVisible (outputMeters[n]);
        outputMeters[n].setBounds (370 + 20 * n, 300, 12, 90);
    }
}

StatusComponent::~StatusComponent()
{
    stopRefreshing();
}

W9Page::Reader StatusComponent::makeReader() const
{
    return [] (W9Device& device, W9Readings& readings) {
        // The poll also tells the device's listeners of alarm changes; a device that does not
        // answer it ends the tick, and the page keeps what it shows.
        if (! device.pollStatus() || ! readings.readLevels (device))
            return false;

        // A failed single read shows as not read; the tick goes on.
        for (auto& reading : lampsBeforeSyncSource)
            readings.read (device, reading.parameter);

        readings.read (device, syncSourceParameter);

        for (auto& reading : lampsAfterSyncSource)
            readings.read (device, reading.parameter);

        return true;
    };
}

void StatusComponent::show (const W9Readings& readings)
{
    for (int n = 0; n < numMeters; ++n)
    {
        inputMeters[n].setLevel (readings.inputLevel (n));
        outputMeters[n].setLevel (readings.outputLevel (n));
    }

    // A value the device did not answer shows as not read, never as the 0.0 the read left.
    std::optional<int> syncSource;

    if (const auto source = readings.valueOf (syncSourceParameter))
        syncSource = W9Device::toSelection (*source);

    for (auto& reading : lampsBeforeSyncSource)
        showLamp (lamps[reading.lamp], lampState (reading, readings.valueOf (reading.parameter), 0));

    for (auto& reading : lampsAfterSyncSource)
        showLamp (lamps[reading.lamp], lampState (reading, readings.valueOf (reading.parameter), syncSource));
}
