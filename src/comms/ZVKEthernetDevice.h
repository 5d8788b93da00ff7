#pragma once

#include "comms/CommsTransport.h"

#include <atomic>

/** The TCP transport of a device: a blocking client connection with a 5 s connect limit per
    resolved address and 1000 ms send and receive timeouts.
*/
class ZVKEthernetDevice : public CommsTransport
{
public:
    static constexpr int defaultPort = 9760;
    static constexpr int connectTimeoutMs = 5000;
    static constexpr int ioTimeoutMs = 1000;

    /** Copies both texts and connects at once; callers ask isConnected() afterwards.
        deviceAddress is the MAC text from discovery; it travels with the connection unused.
    */
    ZVKEthernetDevice (const juce::String& host, const juce::String& deviceAddress, int port = defaultPort);
    ~ZVKEthernetDevice() override;

    bool connect() override;
    void disconnect() override;
    bool isConnected() const override;
    bool write (const juce::uint8* bytes, juce::uint8 numBytes) override;
    bool read (juce::uint8* buffer, juce::uint8 numBytes) override;
    bool setReceiveTimeout (int milliseconds) override;

    /** Makes every connect of this process that is waiting, or about to start, give up at
        once. The quit path calls it, from a signal handler too: a quit must not wait for
        hosts that have vanished.
    */
    static void abandonAllConnects() noexcept;

    /** While one of these lives, connects made by the current thread also give up as soon as
        the given flag is set. A pool of workers sets its own, so that it can be stopped
        without stopping anyone else's connects.
    */
    class ScopedStopFlag
    {
    public:
        explicit ScopedStopFlag (const std::atomic<bool>& stop) noexcept;
        ~ScopedStopFlag();

    private:
        const std::atomic<bool>* previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedStopFlag)
    };

    /** True when a connect started now by the current thread would give up at once. */
    static bool shouldAbandonConnects() noexcept;

    const juce::String& getHost() const noexcept { return host; }
    const juce::String& getDeviceAddress() const noexcept { return deviceAddress; }
    int getPort() const noexcept { return port; }

private:
    const juce::String host, deviceAddress;
    const int port;
    // Another thread may ask isConnected() while the one doing the exchange closes it.
    std::atomic<int> socketHandle { -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVKEthernetDevice)
};
