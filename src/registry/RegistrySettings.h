#pragma once

/** The settings the registry acts on, as plain values. Whoever stores the program's settings
    reads them and hands them in: at construction, and again whenever one changes.
*/
struct RegistrySettings
{
    /** "Do UDP Broadcast": whether discovery asks the network for devices. */
    bool doUdpBroadcast = true;
};
