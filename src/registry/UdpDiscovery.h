#pragma once

#include "registry/UdpRxListener.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

/** The discovery socket: a non-blocking UDP socket on the discovery port that sends the
    one-byte request "D" to the broadcast address once and then hands every datagram that
    arrives on the port to its listeners.

    A reader thread takes datagrams off the socket as they arrive, so that a whole plant
    answering one request at once is kept (the socket's own buffer, made large, is only the
    second line); each tick hands what was read so far to the listeners, in arrival order,
    on the thread that ticks: up to maxDatagramsPerTick, so that a flood cannot hold that
    thread. Closing stops the reader at once, whatever still arrives.

    With the limited broadcast address 255.255.255.255 the request goes instead once out of
    every up, broadcast-capable IPv4 interface but loopback, to that interface's broadcast
    address, so that every network segment hears exactly one. The answers all arrive here.

    Devices also announce themselves unasked; those datagrams are handled like answers.
*/
class UdpDiscovery
{
public:
    /** Opens the socket, bound to port on all local addresses. With port 0 the system picks
        a free port, and the request goes to that same port.

        Set-up failures are written to standard error; the object then has no socket and its
        ticks do nothing.
    */
    explicit UdpDiscovery (int port = 30303, const juce::String& broadcastAddress = "255.255.255.255");
    ~UdpDiscovery();

    /** Adds a listener unless it is already there. Listeners are not owned. */
    void addListener (UdpRxListener* listener);
    void removeListener (UdpRxListener* listener);

    /** One step of the discovery cycle: the first tick sends the request, every later one
        hands on the datagrams that have arrived, up to maxDatagramsPerTick.
    */
    void tick();

    /** With the limited broadcast, asks only on these interfaces (by name); empty: on every one. */
    void setInterfaces (const juce::StringArray& names) { interfaces = names; }

    /** Makes the next tick send the request again. */
    void resetRequest() noexcept { requestSent = false; }

    bool hasSentRequest() const noexcept { return requestSent; }
    bool isOpen() const noexcept { return socketHandle >= 0; }

    /** The port the socket is bound to (the chosen one when it was opened with port 0). */
    int getPort() const noexcept { return boundPort; }

    /** Datagrams longer than this are cut to this length: the zero byte that follows the
        data needs the last place of the 256-byte buffer. A reply's fields all lie in its first
        36 bytes, so a longer one is still understood.
    */
    static constexpr int maxDatagramLength = 255;

    /** The receive buffer asked of the system, in bytes: room for a few thousand answers. */
    static constexpr int receiveBufferBytes = 4 * 1024 * 1024;

    /** Datagrams read but not yet handed on are kept up to this number; a flood beyond it is
        dropped and counted rather than taking all memory.
    */
    static constexpr size_t maxWaitingDatagrams = 65536;

    /** One tick hands on at most this many datagrams, a plant's answers to one request twice
        over; under a flood the rest wait for the next ticks.
    */
    static constexpr size_t maxDatagramsPerTick = 2048;

    /** Datagrams dropped because too many were waiting; the owner tells the user. */
    int getNumDropped() const noexcept { return numDropped.load(); }

    /** Datagrams read and not yet handed on. */
    int getNumWaiting() const;

    /** Confines every discovery socket of this process to the loopback interface: bound to
        127.0.0.1 and sending only to 127.x.x.x. The test programs call this first thing, so
        that nothing they run can reach a real network whatever addresses a test passes.
    */
    static void confineToLoopback();
    static bool isConfinedToLoopback();

private:
    void open (int port);
    void sendRequest();
    void sendOnEverySegment();
    void readWhileOpen();
    bool readWaiting();
    void handOnWaiting();
    void closeSocket();

    struct Datagram
    {
        juce::uint8 bytes[maxDatagramLength + 1];
        int length;
        juce::uint8 sender[4];
    };

    //==============================================================================
    juce::Array<UdpRxListener*> listeners;
    juce::StringArray interfaces;
    mutable std::mutex waitingLock;
    std::deque<Datagram> waiting;
    std::atomic<bool> stopReading { false };
    std::atomic<int> numDropped { 0 };
    std::thread reader;
    bool requestSent = false;
    int socketHandle = -1;

    const juce::String broadcastAddress;
    int boundPort = 0;
    int lastReportedError = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UdpDiscovery)
};
