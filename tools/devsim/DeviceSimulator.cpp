#include "DeviceSimulator.h"
#include "ControlCommands.h"
#include "SimSockets.h"
#include "SimWebPage.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace devsim
{
using Clock = std::chrono::steady_clock;

namespace
{
constexpr int splitDelayMs = 20;
constexpr int httpIdleLimitMs = 10000;
}

//==============================================================================
struct DeviceSimulator::Impl : private ControlCommands::Target
{
    struct Connection
    {
        int fd = -1;
        long long id = 0;
        std::vector<uint8_t> input;
        int requests = 0;
        Clock::time_point busyUntil {};
    };

    struct HttpConnection
    {
        int fd = -1;
        std::string input;
        Clock::time_point opened;
    };

    struct Slot
    {
        std::unique_ptr<SimulatedDevice> device;
        int listenFd = -1, httpFd = -1;
        int fillerFd = -1;   // holds the listener's queue full while the device has vanished
        int tcpPort = 0, httpPort = -1;
        std::vector<Connection> connections;
        std::vector<HttpConnection> http;
        long long accepted = 0;
        bool restarting = false;
        bool restartIntoUpdateMode = false;
        Clock::time_point restartDue {};
    };

    struct Action
    {
        enum class Kind
        {
            send,
            close
        };
        Clock::time_point due;
        long long sequence;
        Kind kind;
        int device;
        long long connection;
        std::vector<uint8_t> bytes;
    };

    struct ControlConnection
    {
        int fd = -1;
        std::string input;
    };

    explicit Impl (const Options& o) : options (o)
    {
        wakeFd = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    }

    ~Impl()
    {
        stop();

        for (auto& slot : slots)
            closeDeviceSockets (slot, true);

        closeFd (udpFd);
        closeFd (controlFd);

        for (auto& c : controlConnections)
            closeFd (c.fd);

        closeFd (wakeFd);
    }

    //==============================================================================
    void wake()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }

        wake();
        stoppedCondition.notify_all();

        if (thread.joinable() && std::this_thread::get_id() != thread.get_id())
            thread.join();
    }

    void closeDeviceSockets (Slot& slot, bool includingWeb)
    {
        closeFd (slot.listenFd);
        closeFd (slot.fillerFd);

        for (auto& c : slot.connections)
            closeFd (c.fd);

        slot.connections.clear();

        if (includingWeb)
        {
            closeFd (slot.httpFd);

            for (auto& h : slot.http)
                closeFd (h.fd);

            slot.http.clear();
        }
    }

    // Called with the lock held, on the simulator's thread: brings the sockets in line with
    // each device's faults and restart state.
    void applyStates()
    {
        const auto now = Clock::now();

        for (size_t i = 0; i < slots.size(); ++i)
        {
            auto& slot = slots[i];

            if (slot.restarting && now >= slot.restartDue)
            {
                slot.restarting = false;
                slot.device->restarted (slot.restartIntoUpdateMode);
                announce ((int) i);
            }

            const auto down = slot.device->faults.refuse || slot.restarting;

            if (down && slot.listenFd >= 0)
                closeDeviceSockets (slot, false);

            if (! down && slot.listenFd < 0)
            {
                std::string error;
                slot.listenFd = openListener (slot.device->getConfig().address, slot.tcpPort, error);

                if (slot.listenFd < 0)
                    std::cerr << "zvk-devsim: " << error << std::endl;
            }

            const auto vanished = slot.device->faults.vanished && slot.listenFd >= 0;

            if (vanished && slot.fillerFd < 0)
                fillListenQueue (slot);

            if (! vanished && slot.fillerFd >= 0)
            {
                closeFd (slot.fillerFd);
                listen (slot.listenFd, 16);
            }
        }
    }

    /** A host off the network completes no handshake: with a queue of one that a connection
        of our own holds and nobody accepts, every further connect's SYN is dropped and the
        connect waits, as for a vanished host.
    */
    void fillListenQueue (Slot& slot)
    {
        sockaddr_in at {};
        socklen_t size = sizeof (at);

        if (listen (slot.listenFd, 0) != 0 || getsockname (slot.listenFd, reinterpret_cast<sockaddr*> (&at), &size) != 0)
            return;

        slot.fillerFd = socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);

        if (slot.fillerFd >= 0)
            connect (slot.fillerFd, reinterpret_cast<sockaddr*> (&at), sizeof (at));
    }

    //==============================================================================
    Connection* findConnection (int device, long long id)
    {
        for (auto& c : slots[(size_t) device].connections)
            if (c.id == id)
                return &c;

        return nullptr;
    }

    void dropConnection (int device, long long id)
    {
        auto& list = slots[(size_t) device].connections;

        for (auto it = list.begin(); it != list.end(); ++it)
        {
            if (it->id == id)
            {
                closeFd (it->fd);
                list.erase (it);
                return;
            }
        }
    }

    void sendNow (int device, long long id, const std::vector<uint8_t>& bytes)
    {
        auto* c = findConnection (device, id);

        if (c == nullptr || bytes.empty())
            return;

        const auto sent = ::send (c->fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);

        // A peer that does not read its replies is dropped rather than waited for.
        if (sent != (ssize_t) bytes.size())
            dropConnection (device, id);
    }

    void schedule (Clock::time_point due, Action::Kind kind, int device, long long id, std::vector<uint8_t> bytes = {})
    {
        actions.push_back ({ due, ++actionSequence, kind, device, id, std::move (bytes) });

        if (auto* c = findConnection (device, id))
            c->busyUntil = std::max (c->busyUntil, due);
    }

    void runDueActions()
    {
        const auto now = Clock::now();

        for (;;)
        {
            auto best = actions.end();

            for (auto it = actions.begin(); it != actions.end(); ++it)
                if (it->due <= now && (best == actions.end() || it->due < best->due || (it->due == best->due && it->sequence < best->sequence)))
                    best = it;

            if (best == actions.end())
                return;

            const auto action = *best;
            actions.erase (best);

            if (action.kind == Action::Kind::send)
                sendNow (action.device, action.connection, action.bytes);
            else
                dropConnection (action.device, action.connection);
        }
    }

    //==============================================================================
    void handleFrame (int device, Connection& connection, const uint8_t* frame)
    {
        auto& slot = slots[(size_t) device];
        auto& sim = *slot.device;
        const auto outcome = sim.handleRequest (frame);
        const auto& faults = sim.faults;
        // A failed send drops the connection, so nothing below may touch it again.
        const auto id = connection.id;
        const auto requestsSoFar = ++connection.requests;
        const auto busyUntil = connection.busyUntil;

        const auto now = Clock::now();
        auto due = std::max (now + std::chrono::milliseconds (faults.lateMs), busyUntil);
        const bool immediate = faults.lateMs == 0 && busyUntil <= now;

        if (outcome.hasReply && ! faults.silent && ! faults.vanished)
        {
            std::vector<uint8_t> bytes (outcome.reply.begin(), outcome.reply.end());

            if (faults.garbage)
                for (auto& b : bytes)
                    b = (uint8_t) garbageRandom();

            if (faults.shortBytes > 0 && (size_t) faults.shortBytes < bytes.size())
                bytes.resize ((size_t) faults.shortBytes);

            if (faults.split && bytes.size() > 1)
            {
                const auto firstPart = std::min<size_t> (20, bytes.size() - 1);
                std::vector<uint8_t> first (bytes.begin(), bytes.begin() + (long) firstPart);
                std::vector<uint8_t> rest (bytes.begin() + (long) firstPart, bytes.end());

                if (immediate)
                    sendNow (device, id, first);
                else
                    schedule (due, Action::Kind::send, device, id, first);

                due += std::chrono::milliseconds (splitDelayMs);
                schedule (due, Action::Kind::send, device, id, rest);
            }
            else if (immediate)
            {
                sendNow (device, id, bytes);
            }
            else
            {
                schedule (due, Action::Kind::send, device, id, bytes);
            }
        }

        if (faults.closeAfter > 0 && requestsSoFar >= faults.closeAfter)
            schedule (due, Action::Kind::close, device, id);

        if (outcome.restart)
        {
            slot.restarting = true;
            slot.restartIntoUpdateMode = outcome.restartIntoUpdateMode;
            slot.restartDue = now + std::chrono::milliseconds (sim.getConfig().restartMs);
        }
    }

    void readConnection (int device, long long id)
    {
        auto* c = findConnection (device, id);

        if (c == nullptr)
            return;

        uint8_t buffer[4096];
        const auto received = ::recv (c->fd, buffer, sizeof (buffer), MSG_DONTWAIT);

        if (received < 0 && (errno == EAGAIN || errno == EINTR))
            return;

        if (received <= 0)
        {
            dropConnection (device, id);
            return;
        }

        c->input.insert (c->input.end(), buffer, buffer + received);
        size_t used = 0;

        while (c->input.size() - used >= SimFrame::size)
        {
            uint8_t frame[SimFrame::size];
            std::memcpy (frame, c->input.data() + used, SimFrame::size);
            used += SimFrame::size;
            handleFrame (device, *c, frame);

            c = findConnection (device, id);   // a reply may have failed and dropped it

            if (c == nullptr || slots[(size_t) device].restarting)
                return;
        }

        c->input.erase (c->input.begin(), c->input.begin() + (long) used);
    }

    void acceptConnection (int device)
    {
        auto& slot = slots[(size_t) device];
        const auto fd = accept4 (slot.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);

        if (fd < 0)
            return;

        const int yes = 1;
        setsockopt (fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof (yes));

        Connection c;
        c.fd = fd;
        c.id = ++connectionSequence;
        slot.connections.push_back (std::move (c));
        ++slot.accepted;
    }

    //==============================================================================
    void readHttp (int device, size_t index)
    {
        auto& slot = slots[(size_t) device];
        auto& h = slot.http[index];
        char buffer[2048];
        const auto received = ::recv (h.fd, buffer, sizeof (buffer), MSG_DONTWAIT);

        if (received < 0 && (errno == EAGAIN || errno == EINTR))
            return;

        bool finished = received <= 0;

        if (received > 0)
        {
            h.input.append (buffer, (size_t) received);

            if (h.input.find ("\r\n\r\n") != std::string::npos || h.input.size() > 8192)
            {
                const auto response = webPageResponse (h.input, *slot.device);
                [[maybe_unused]] const auto sent = ::send (h.fd, response.data(), response.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                finished = true;
            }
        }

        if (finished)
        {
            closeFd (h.fd);
            slot.http.erase (slot.http.begin() + (long) index);
        }
    }

    //==============================================================================
    void sendDiscoveryReply (int device, const sockaddr_in& to)
    {
        const auto& sim = *slots[(size_t) device].device;

        if (udpFd < 0 || sim.faults.udpSilent || sim.faults.vanished || slots[(size_t) device].restarting)
            return;

        auto reply = sim.discoveryReply();

        // The answer leaves from the device's own address, as if from its own box.
        in_addr source {};
        inet_pton (AF_INET, sim.getConfig().address.c_str(), &source);

        char control[CMSG_SPACE (sizeof (in_pktinfo))] = {};
        iovec io { reply.data(), reply.size() };
        msghdr message {};
        message.msg_name = const_cast<sockaddr_in*> (&to);
        message.msg_namelen = sizeof (to);
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof (control);

        auto* cmsg = CMSG_FIRSTHDR (&message);
        cmsg->cmsg_level = IPPROTO_IP;
        cmsg->cmsg_type = IP_PKTINFO;
        cmsg->cmsg_len = CMSG_LEN (sizeof (in_pktinfo));
        in_pktinfo info {};
        info.ipi_spec_dst = source;
        std::memcpy (CMSG_DATA (cmsg), &info, sizeof (info));

        if (sendmsg (udpFd, &message, MSG_DONTWAIT) < 0)
            std::cerr << "zvk-devsim: discovery answer of " << sim.getConfig().address << " to "
                      << ipText (to.sin_addr) << ":" << ntohs (to.sin_port) << " failed: " << std::strerror (errno) << std::endl;
    }

    void readDiscovery()
    {
        uint8_t buffer[512];
        sockaddr_in from {};
        char control[256];
        iovec io { buffer, sizeof (buffer) };
        msghdr message {};
        message.msg_name = &from;
        message.msg_namelen = sizeof (from);
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof (control);

        const auto received = recvmsg (udpFd, &message, MSG_DONTWAIT);

        if (received != 1 || buffer[0] != 'D')
            return;

        std::string destination;

        for (auto* cmsg = CMSG_FIRSTHDR (&message); cmsg != nullptr; cmsg = CMSG_NXTHDR (&message, cmsg))
        {
            if (cmsg->cmsg_level == IPPROTO_IP && cmsg->cmsg_type == IP_PKTINFO)
            {
                in_pktinfo info;
                std::memcpy (&info, CMSG_DATA (cmsg), sizeof (info));
                destination = ipText (info.ipi_addr);
            }
        }

        // A request sent to one device's own address is answered by that device alone.
        bool addressed = false;

        for (auto& slot : slots)
            addressed = addressed || slot.device->getConfig().address == destination;

        // A device on loopback never answers a sender outside it.
        const auto senderOnLoopback = (ntohl (from.sin_addr.s_addr) >> 24) == 127;

        for (size_t i = 0; i < slots.size(); ++i)
        {
            const auto& address = slots[i].device->getConfig().address;

            if ((! addressed || address == destination) && (senderOnLoopback || address.rfind ("127.", 0) != 0))
            {
                ++slots[i].device->discoveryRequests;
                sendDiscoveryReply ((int) i, from);
            }
        }
    }

    void announce (int device) override
    {
        for (auto& target : options.announceTargets)
        {
            sockaddr_in to;

            if (makeAddress (target.first, target.second, to))
                sendDiscoveryReply (device, to);
        }
    }

    //==============================================================================
    void readControl (size_t index)
    {
        auto& c = controlConnections[index];
        char buffer[1024];
        const auto received = ::recv (c.fd, buffer, sizeof (buffer), MSG_DONTWAIT);

        if (received < 0 && (errno == EAGAIN || errno == EINTR))
            return;

        if (received <= 0 || c.input.size() > 65536)
        {
            closeFd (c.fd);
            controlConnections.erase (controlConnections.begin() + (long) index);
            return;
        }

        c.input.append (buffer, (size_t) received);

        for (auto newline = c.input.find ('\n'); newline != std::string::npos; newline = c.input.find ('\n'))
        {
            auto line = c.input.substr (0, newline);
            c.input.erase (0, newline + 1);

            if (! line.empty() && line.back() == '\r')
                line.pop_back();

            const auto answer = commandLocked (line) + "\n";

            // Control answers are short; a client that does not read them loses them.
            [[maybe_unused]] const auto sent = ::send (c.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }

    //==============================================================================
    void run()
    {
        enum class Kind
        {
            wake,
            udp,
            control,
            controlConnection,
            listener,
            connection,
            web,
            webConnection
        };

        struct Entry
        {
            Kind kind;
            int device;
            long long id;
        };

        std::vector<pollfd> fds;
        std::vector<Entry> entries;
        auto nextAnnouncement = Clock::now() + std::chrono::milliseconds (options.announceIntervalMs);

        std::unique_lock<std::mutex> lock (mutex);

        for (int i = 0; i < (int) slots.size(); ++i)
            announce (i);

        while (! stopping)
        {
            applyStates();
            runDueActions();

            const auto now = Clock::now();

            if (options.announceIntervalMs > 0 && now >= nextAnnouncement)
            {
                for (int i = 0; i < (int) slots.size(); ++i)
                    announce (i);

                nextAnnouncement = now + std::chrono::milliseconds (options.announceIntervalMs);
            }

            // Web connections that never finish their request are let go.
            for (auto& slot : slots)
            {
                for (size_t k = slot.http.size(); k-- > 0;)
                {
                    if (now - slot.http[k].opened > std::chrono::milliseconds (httpIdleLimitMs))
                    {
                        closeFd (slot.http[k].fd);
                        slot.http.erase (slot.http.begin() + (long) k);
                    }
                }
            }

            fds.clear();
            entries.clear();
            const auto add = [&] (int fd, Kind kind, int device = -1, long long id = 0) {
                fds.push_back ({ fd, POLLIN, 0 });
                entries.push_back ({ kind, device, id });
            };

            add (wakeFd, Kind::wake);

            if (udpFd >= 0)
                add (udpFd, Kind::udp);
            if (controlFd >= 0)
                add (controlFd, Kind::control);

            for (size_t i = 0; i < controlConnections.size(); ++i)
                add (controlConnections[i].fd, Kind::controlConnection, -1, (long long) i);

            auto timeoutMs = 1000;

            for (int d = 0; d < (int) slots.size(); ++d)
            {
                auto& slot = slots[(size_t) d];

                if (slot.listenFd >= 0 && slot.fillerFd < 0)
                    add (slot.listenFd, Kind::listener, d);
                if (slot.httpFd >= 0)
                    add (slot.httpFd, Kind::web, d);

                for (auto& c : slot.connections)
                    add (c.fd, Kind::connection, d, c.id);

                for (size_t k = 0; k < slot.http.size(); ++k)
                    add (slot.http[k].fd, Kind::webConnection, d, (long long) k);

                if (slot.restarting)
                    timeoutMs = std::min (timeoutMs, (int) std::chrono::duration_cast<std::chrono::milliseconds> (slot.restartDue - now).count() + 1);
            }

            for (auto& a : actions)
                timeoutMs = std::min (timeoutMs, (int) std::chrono::duration_cast<std::chrono::milliseconds> (a.due - now).count() + 1);

            if (options.announceIntervalMs > 0)
                timeoutMs = std::min (timeoutMs, (int) std::chrono::duration_cast<std::chrono::milliseconds> (nextAnnouncement - now).count() + 1);

            lock.unlock();
            const auto ready = poll (fds.data(), fds.size(), std::max (0, timeoutMs));
            lock.lock();

            if (ready <= 0)
                continue;

            // Entries of one kind are handled from the back so that removals keep indices valid.
            for (size_t i = fds.size(); i-- > 0;)
            {
                if (fds[i].revents == 0)
                    continue;

                const auto& e = entries[i];

                switch (e.kind)
                {
                    case Kind::wake:
                    {
                        uint64_t value;
                        [[maybe_unused]] const auto r = ::read (wakeFd, &value, sizeof (value));
                        break;
                    }

                    case Kind::udp:
                        readDiscovery();
                        break;

                    case Kind::control:
                    {
                        const auto fd = accept4 (controlFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);

                        if (fd >= 0)
                            controlConnections.push_back ({ fd, {} });

                        break;
                    }

                    case Kind::controlConnection:
                        if ((size_t) e.id < controlConnections.size())
                            readControl ((size_t) e.id);
                        break;

                    case Kind::listener:
                        if (slots[(size_t) e.device].listenFd >= 0)
                            acceptConnection (e.device);
                        break;

                    case Kind::connection:
                        readConnection (e.device, e.id);
                        break;

                    case Kind::web:
                    {
                        auto& slot = slots[(size_t) e.device];
                        const auto fd = accept4 (slot.httpFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);

                        if (fd >= 0)
                            slot.http.push_back ({ fd, {}, Clock::now() });

                        break;
                    }

                    case Kind::webConnection:
                        if ((size_t) e.id < slots[(size_t) e.device].http.size())
                            readHttp (e.device, (size_t) e.id);
                        break;
                }
            }
        }
    }

    //==============================================================================
    // The control language's view of the devices (called with the lock held).
    int getNumDevices() const override { return (int) slots.size(); }
    SimulatedDevice& getDevice (int i) override { return *slots[(size_t) i].device; }
    int getDeviceTcpPort (int i) const override { return slots[(size_t) i].tcpPort; }
    int getDeviceConnections (int i) const override { return (int) slots[(size_t) i].connections.size(); }
    void faultsChanged() override { wake(); }

    int getDeviceHttpPort (int i) const override
    {
        const auto& slot = slots[(size_t) i];
        return slot.httpFd >= 0 ? slot.httpPort : -1;
    }

    void requestStop() override
    {
        stopping = true;
        stoppedCondition.notify_all();
    }

    std::string commandLocked (const std::string& line)
    {
        return ControlCommands (*this).run (line);
    }

    //==============================================================================
    Options options;
    mutable std::mutex mutex;
    std::condition_variable stoppedCondition;
    std::thread thread;
    bool stopping = false;
    bool started = false;
    int wakeFd = -1, udpFd = -1, controlFd = -1;
    int udpPort = -1, controlPort = -1;
    std::vector<Slot> slots;
    std::vector<Action> actions;
    std::vector<ControlConnection> controlConnections;
    long long actionSequence = 0, connectionSequence = 0;
    std::minstd_rand garbageRandom { 20261215 };
};

//==============================================================================
DeviceSimulator::DeviceSimulator() : DeviceSimulator (Options()) {}

DeviceSimulator::DeviceSimulator (const Options& options)
    : impl (std::make_unique<Impl> (options))
{
}

DeviceSimulator::~DeviceSimulator()
{
    stop();
}

int DeviceSimulator::addDevice (const std::string& description, std::string* error)
{
    DeviceConfig config;
    std::string reason;

    if (! DeviceConfig::parse (description, config, reason))
    {
        if (error != nullptr)
            *error = reason;

        return -1;
    }

    return addDevice (config, error);
}

int DeviceSimulator::addDevice (const DeviceConfig& config, std::string* error)
{
    std::string reason;
    Impl::Slot slot;
    slot.device = std::make_unique<SimulatedDevice> (config);
    slot.device->logViolations = impl->options.logViolations;
    slot.listenFd = openListener (config.address, config.tcpPort, reason);

    if (slot.listenFd >= 0 && config.kind == DeviceConfig::Kind::browser && config.httpPort != DeviceConfig::noWebPage)
    {
        slot.httpFd = openListener (config.address, config.httpPort < 0 ? 80 : config.httpPort, reason);

        if (slot.httpFd < 0)
            impl->closeDeviceSockets (slot, true);
    }

    if (slot.listenFd < 0)
    {
        if (error != nullptr)
            *error = reason;

        return -1;
    }

    slot.tcpPort = boundPort (slot.listenFd);
    slot.httpPort = slot.httpFd >= 0 ? boundPort (slot.httpFd) : -1;

    // The device's MAC text defaults from its port, which is only known now.
    if (config.mac.empty() && config.tcpPort == 0)
    {
        auto fixed = config;
        fixed.tcpPort = slot.tcpPort;
        auto device = std::make_unique<SimulatedDevice> (fixed);
        device->logViolations = impl->options.logViolations;
        slot.device = std::move (device);
    }

    std::lock_guard<std::mutex> lock (impl->mutex);
    impl->slots.push_back (std::move (slot));
    impl->wake();
    return (int) impl->slots.size() - 1;
}

bool DeviceSimulator::start (std::string* error)
{
    auto& d = *impl;
    std::lock_guard<std::mutex> lock (d.mutex);

    if (d.started)
        return true;

    if (d.options.udpPort >= 0)
    {
        sockaddr_in a;

        if (! makeAddress (d.options.udpAddress, d.options.udpPort, a))
        {
            if (error != nullptr)
                *error = "bad discovery address " + d.options.udpAddress;
            return false;
        }

        d.udpFd = socket (AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int yes = 1;
        setsockopt (d.udpFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));
        setsockopt (d.udpFd, IPPROTO_IP, IP_PKTINFO, &yes, sizeof (yes));

        if (d.udpFd < 0 || bind (d.udpFd, reinterpret_cast<sockaddr*> (&a), sizeof (a)) != 0)
        {
            if (error != nullptr)
                *error = "cannot bind UDP " + d.options.udpAddress + ":" + std::to_string (d.options.udpPort) + ": " + std::strerror (errno);

            closeFd (d.udpFd);
            return false;
        }

        d.udpPort = boundPort (d.udpFd);
    }

    if (d.options.controlPort >= 0)
    {
        std::string reason;
        d.controlFd = openListener ("127.0.0.1", d.options.controlPort, reason);

        if (d.controlFd < 0)
        {
            if (error != nullptr)
                *error = "control port: " + reason;
            closeFd (d.udpFd);
            return false;
        }

        d.controlPort = boundPort (d.controlFd);
    }

    d.started = true;
    d.stopping = false;
    d.thread = std::thread ([&d] { d.run(); });
    return true;
}

void DeviceSimulator::stop()
{
    impl->stop();
}

bool DeviceSimulator::waitUntilStopped (int timeoutMs)
{
    std::unique_lock<std::mutex> lock (impl->mutex);
    return impl->stoppedCondition.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return impl->stopping; });
}

int DeviceSimulator::getNumDevices() const
{
    std::lock_guard<std::mutex> lock (impl->mutex);
    return (int) impl->slots.size();
}

int DeviceSimulator::getTcpPort (int device) const
{
    std::lock_guard<std::mutex> lock (impl->mutex);
    return device >= 0 && device < (int) impl->slots.size() ? impl->slots[(size_t) device].tcpPort : -1;
}

int DeviceSimulator::getHttpPort (int device) const
{
    std::lock_guard<std::mutex> lock (impl->mutex);
    return device >= 0 && device < (int) impl->slots.size() ? impl->slots[(size_t) device].httpPort : -1;
}

int DeviceSimulator::getUdpPort() const
{
    std::lock_guard<std::mutex> lock (impl->mutex);
    return impl->udpPort;
}

int DeviceSimulator::getControlPort() const
{
    std::lock_guard<std::mutex> lock (impl->mutex);
    return impl->controlPort;
}

long long DeviceSimulator::getAcceptedConnections (int device) const
{
    std::lock_guard<std::mutex> lock (impl->mutex);
    return device >= 0 && device < (int) impl->slots.size() ? impl->slots[(size_t) device].accepted : -1;
}

int DeviceSimulator::getOpenConnections (int device) const
{
    std::lock_guard<std::mutex> lock (impl->mutex);
    return device >= 0 && device < (int) impl->slots.size() ? (int) impl->slots[(size_t) device].connections.size() : -1;
}

bool DeviceSimulator::withDevice (int device, const std::function<void (SimulatedDevice&)>& fn)
{
    {
        std::lock_guard<std::mutex> lock (impl->mutex);

        if (device < 0 || device >= (int) impl->slots.size())
            return false;

        fn (*impl->slots[(size_t) device].device);
    }

    impl->wake();
    return true;
}

int DeviceSimulator::getViolationCount() const
{
    std::lock_guard<std::mutex> lock (impl->mutex);
    int total = 0;

    for (auto& slot : impl->slots)
        total += slot.device->violationCount;

    return total;
}

std::string DeviceSimulator::command (const std::string& line)
{
    std::string answer;

    {
        std::lock_guard<std::mutex> lock (impl->mutex);
        answer = impl->commandLocked (line);
    }

    impl->wake();
    return answer;
}

void DeviceSimulator::announceNow()
{
    command ("announce");
}
}
