#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace devsim
{
/** A host gone wrong: it sends discovery answers, each with a MAC text not sent before, from
    one or more source addresses of its own to one address and port, at a steady rate or as
    fast as it can, on a thread of its own, for a bounded time.

    A program probes the sender of every answer from a device it does not know yet; together
    with devices that accept connections and never answer at the source addresses, this is the
    flood that must not keep the program from watching its real devices.
*/
class AnswerFlood
{
public:
    struct Options
    {
        std::vector<std::string> sources { "127.0.0.1" };   // taken in turn, one answer each
        std::string target = "127.0.0.1";
        int targetPort = 30303;
        int answersPerSecond = 5000;   // 0: as fast as the socket takes them
        double maxSeconds = 10.0;   // the flood ends by itself after this long
        int firstMacByte = 0x06;   // MAC texts "06-46-00-00-00-00" upwards
    };

    explicit AnswerFlood (const Options& options);

    /** Stops the flood and waits for its thread. */
    ~AnswerFlood();

    /** Opens one socket per source address and starts sending; false with the reason. */
    bool start (std::string* error = nullptr);

    /** Ends the flood now and waits for its thread; the flood also ends by itself. */
    void stop();

    bool isRunning() const noexcept { return running.load(); }
    long long getNumSent() const noexcept { return sent.load(); }

    /** The 36-byte answer that claims the MAC text number n of this flood. */
    std::vector<unsigned char> answer (long long n) const;

private:
    void run();

    const Options options;
    std::vector<int> sockets;
    std::atomic<bool> stopping { false }, running { false };
    std::atomic<long long> sent { 0 };
    std::thread thread;
};
}
