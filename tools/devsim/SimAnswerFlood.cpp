#include "SimAnswerFlood.h"

#include "SimSockets.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace devsim
{
AnswerFlood::AnswerFlood (const Options& o) : options (o) {}

AnswerFlood::~AnswerFlood()
{
    stop();

    for (auto& fd : sockets)
        closeFd (fd);
}

bool AnswerFlood::start (std::string* error)
{
    const auto fail = [error] (const std::string& why) {
        if (error != nullptr)
            *error = why;

        return false;
    };

    if (thread.joinable() || options.sources.empty())
        return fail (options.sources.empty() ? "no source address" : "already started");

    sockaddr_in to;

    if (! makeAddress (options.target, options.targetPort, to))
        return fail ("bad target address " + options.target);

    for (const auto& source : options.sources)
    {
        sockaddr_in from;

        if (! makeAddress (source, 0, from))
            return fail ("bad source address " + source);

        auto fd = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);

        if (fd < 0 || ::bind (fd, reinterpret_cast<const sockaddr*> (&from), sizeof (from)) != 0 || ::connect (fd, reinterpret_cast<const sockaddr*> (&to), sizeof (to)) != 0)
        {
            const auto why = std::string ("cannot send from ") + source + ": " + std::strerror (errno);
            closeFd (fd);
            return fail (why);
        }

        sockets.push_back (fd);
    }

    running = true;
    thread = std::thread ([this] { run(); });
    return true;
}

void AnswerFlood::stop()
{
    stopping = true;

    if (thread.joinable())
        thread.join();
}

std::vector<unsigned char> AnswerFlood::answer (long long n) const
{
    std::vector<unsigned char> reply (36, 0);
    std::memcpy (reply.data(), "FLOOD HOST    \r\n", 16);

    char mac[18];
    std::snprintf (mac, sizeof (mac), "%02X-46-%02X-%02X-%02X-%02X", options.firstMacByte & 0xff,
                   (int) ((n >> 24) & 0xff), (int) ((n >> 16) & 0xff), (int) ((n >> 8) & 0xff), (int) (n & 0xff));
    std::memcpy (reply.data() + 17, mac, 17);
    reply[34] = '\r';
    reply[35] = '\n';
    return reply;
}

void AnswerFlood::run()
{
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    const auto end = started + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (options.maxSeconds));
    long long n = 0;

    while (! stopping.load() && Clock::now() < end)
    {
        // At a steady rate: whatever is due by now goes out, then a millisecond's pause.
        auto due = n + 64;

        if (options.answersPerSecond > 0)
        {
            const auto elapsed = std::chrono::duration<double> (Clock::now() - started).count();
            due = (long long) (elapsed * options.answersPerSecond);
        }

        for (; n < due && ! stopping.load(); ++n)
        {
            const auto bytes = answer (n);

            if (::send (sockets[(size_t) (n % (long long) sockets.size())], bytes.data(), bytes.size(), 0) == (ssize_t) bytes.size())
                ++sent;
        }

        if (options.answersPerSecond > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    running = false;
}
}
