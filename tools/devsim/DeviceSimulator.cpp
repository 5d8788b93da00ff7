#include "DeviceSimulator.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sstream>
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

void closeFd (int& fd)
{
    if (fd >= 0)
        ::close (fd);

    fd = -1;
}

bool makeAddress (const std::string& address, int port, sockaddr_in& out)
{
    std::memset (&out, 0, sizeof (out));
    out.sin_family = AF_INET;
    out.sin_port = htons ((uint16_t) port);
    return inet_pton (AF_INET, address.c_str(), &out.sin_addr) == 1;
}

int boundPort (int fd)
{
    sockaddr_in a {};
    socklen_t size = sizeof (a);

    if (getsockname (fd, reinterpret_cast<sockaddr*> (&a), &size) != 0)
        return -1;

    return ntohs (a.sin_port);
}

// A non-blocking listening TCP socket; port 0 takes any free port. -1 with the reason on failure.
int openListener (const std::string& address, int port, std::string& error)
{
    sockaddr_in a;

    if (! makeAddress (address, port, a))
    {
        error = "bad address " + address;
        return -1;
    }

    const auto fd = socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);

    if (fd < 0)
    {
        error = std::string ("socket: ") + std::strerror (errno);
        return -1;
    }

    const int yes = 1;
    setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));

    if (bind (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a)) != 0 || listen (fd, 16) != 0)
    {
        error = "cannot listen on " + address + ":" + std::to_string (port) + ": " + std::strerror (errno);
        ::close (fd);
        return -1;
    }

    return fd;
}

std::string ipText (const in_addr& a)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop (AF_INET, &a, text, sizeof (text));
    return text;
}

std::string escapeHtml (const std::string& text)
{
    std::string out;

    for (auto c : text)
    {
        switch (c)
        {
            case '<':  out += "&lt;"; break;
            case '>':  out += "&gt;"; break;
            case '&':  out += "&amp;"; break;
            case '"':  out += "&quot;"; break;
            default:   if ((unsigned char) c >= 0x20) out += c; break;
        }
    }

    return out;
}

std::vector<std::string> words (const std::string& line)
{
    std::vector<std::string> result;
    std::istringstream in (line);
    std::string w;

    while (in >> w)
        result.push_back (w);

    return result;
}

std::string printable (const std::string& text)
{
    std::string out;

    for (auto c : text)
    {
        if (c == '\n')                       out += "\\n";
        else if (c == '\r')                  out += "\\r";
        else if ((unsigned char) c < 0x20)   out += '?';
        else                                 out += c;
    }

    return out;
}
}

//==============================================================================
struct DeviceSimulator::Impl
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
        enum class Kind { send, close };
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
                slot.device->updateMode = slot.restartIntoUpdateMode;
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
        }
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
                if (it->due <= now && (best == actions.end() || it->due < best->due
                                       || (it->due == best->due && it->sequence < best->sequence)))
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

        if (outcome.hasReply && ! faults.silent)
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

            c = findConnection (device, id);    // a reply may have failed and dropped it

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
    std::string webPage (const SimulatedDevice& sim) const
    {
        std::string rows;

        for (auto& p : sim.properties)
            rows += "<tr><td>" + escapeHtml (p.name) + "</td><td>" + escapeHtml (p.value) + "</td></tr>\n";

        const auto title = escapeHtml (sim.getName());
        return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head>\n"
               "<body style=\"font-family: sans-serif\">\n<h1>" + title + "</h1>\n"
               "<p>Model " + escapeHtml (sim.getModel()) + ", MAC " + escapeHtml (sim.getMac()) + "</p>\n"
               "<table>\n" + rows + "</table>\n</body></html>\n";
    }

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
                const auto path = words (h.input.substr (0, h.input.find ('\r')));
                std::string status = "404 Not Found", body = "<html><body>Not found</body></html>\n";

                if (path.size() >= 2 && path[0] == "GET" && (path[1] == "/" || path[1] == "/index.html"))
                    status = "200 OK", body = webPage (*slot.device);

                const auto response = "HTTP/1.0 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\n"
                                      "Content-Length: " + std::to_string (body.size()) + "\r\nConnection: close\r\n\r\n" + body;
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

        if (udpFd < 0 || sim.faults.udpSilent || slots[(size_t) device].restarting)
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
                sendDiscoveryReply ((int) i, from);
        }
    }

    void announce (int device)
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
        enum class Kind { wake, udp, control, controlConnection, listener, connection, web, webConnection };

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
            const auto add = [&] (int fd, Kind kind, int device = -1, long long id = 0)
            {
                fds.push_back ({ fd, POLLIN, 0 });
                entries.push_back ({ kind, device, id });
            };

            add (wakeFd, Kind::wake);

            if (udpFd >= 0)         add (udpFd, Kind::udp);
            if (controlFd >= 0)     add (controlFd, Kind::control);

            for (size_t i = 0; i < controlConnections.size(); ++i)
                add (controlConnections[i].fd, Kind::controlConnection, -1, (long long) i);

            auto timeoutMs = 1000;

            for (int d = 0; d < (int) slots.size(); ++d)
            {
                auto& slot = slots[(size_t) d];

                if (slot.listenFd >= 0)     add (slot.listenFd, Kind::listener, d);
                if (slot.httpFd >= 0)       add (slot.httpFd, Kind::web, d);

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
    int resolveDevice (const std::string& text) const
    {
        char* end = nullptr;
        const auto index = std::strtol (text.c_str(), &end, 10);

        if (! text.empty() && end != nullptr && *end == 0 && index >= 0 && index < (long) slots.size())
            return (int) index;

        for (size_t i = 0; i < slots.size(); ++i)
        {
            const auto& config = slots[i].device->getConfig();

            if (text == config.address || text == config.address + ":" + std::to_string (slots[i].tcpPort)
                || text == slots[i].device->getMac())
                return (int) i;
        }

        return -1;
    }

    std::string describe (int i) const
    {
        const auto& slot = slots[(size_t) i];
        const auto& sim = *slot.device;
        return std::to_string (i) + " " + (sim.isW9() ? "w9" : "browser") + " " + sim.getModel() + " "
               + sim.getConfig().address + ":" + std::to_string (slot.tcpPort)
               + " http=" + (slot.httpFd >= 0 ? std::to_string (slot.httpPort) : std::string ("-"))
               + " mac=" + sim.getMac() + " update=" + (sim.updateMode ? "1" : "0")
               + " connections=" + std::to_string (slot.connections.size())
               + " faults=" + sim.faults.describe() + " violations=" + std::to_string (sim.violationCount)
               + " name=" + printable (sim.getName());
    }

    // "ok HEAD" and then the lines; HEAD is the number of lines unless given.
    static std::string lines (const std::vector<std::string>& list, std::string head = {})
    {
        std::string text = "ok " + (head.empty() ? std::to_string (list.size()) : head);

        for (auto& l : list)
            text += "\n" + l;

        return text;
    }

    std::string commandLocked (const std::string& line)
    {
        const auto w = words (line);

        if (w.empty())
            return "error empty command";

        const auto& verb = w[0];

        if (verb == "help")
            return "ok list | fault DEV WORD... | alarm DEV psu1|psu2|vref|sync1|sync2|sync3 on|off | param DEV NUM [VALUE]"
                   " | property DEV NAME [VALUE...] | name DEV [PRESET] | config DEV | violations [DEV] | frames DEV [COUNT]"
                   " | clear DEV | update DEV on|off | firmware DEV | flash DEV ADDRESS COUNT | announce | quit";

        if (verb == "list")
        {
            std::vector<std::string> list;

            for (int i = 0; i < (int) slots.size(); ++i)
                list.push_back (describe (i));

            return lines (list);
        }

        if (verb == "announce")
        {
            for (int i = 0; i < (int) slots.size(); ++i)
                announce (i);

            return "ok";
        }

        if (verb == "quit")
        {
            stopping = true;
            stoppedCondition.notify_all();
            return "ok";
        }

        if (verb == "violations" && w.size() == 1)
        {
            int total = 0;
            std::vector<std::string> list;

            for (auto& slot : slots)
            {
                total += slot.device->violationCount;

                for (auto& v : slot.device->violations)
                    list.push_back (slot.device->getConfig().address + ": " + v);
            }

            return lines (list, std::to_string (total) + " " + std::to_string (list.size()));
        }

        if (w.size() < 2)
            return "error " + verb + " needs a device";

        const auto index = resolveDevice (w[1]);

        if (index < 0)
            return "error no device " + w[1];

        auto& slot = slots[(size_t) index];
        auto& sim = *slot.device;

        if (verb == "fault")
        {
            for (size_t i = 2; i < w.size(); ++i)
                if (! sim.faults.apply (w[i]))
                    return "error unknown fault " + w[i];

            wake();
            return "ok " + sim.faults.describe();
        }

        if (verb == "alarm" && w.size() == 4)
        {
            static const std::map<std::string, int> alarms = {
                { "psu1", 1292 }, { "psu2", 1293 }, { "vref", 1289 }, { "sync1", 1285 }, { "sync2", 1286 }, { "sync3", 1287 }
            };

            const auto it = alarms.find (w[2]);

            if (it == alarms.end() || (w[3] != "on" && w[3] != "off"))
                return "error alarm DEV psu1|psu2|vref|sync1|sync2|sync3 on|off";

            sim.setParameter (it->second, w[3] == "on" ? 1.0f : 0.0f);
            return "ok";
        }

        if (verb == "param" && (w.size() == 3 || w.size() == 4))
        {
            const auto number = std::atoi (w[2].c_str());

            if (w.size() == 4)
                sim.setParameter (number, std::strtof (w[3].c_str(), nullptr));

            return "ok " + std::to_string (sim.getParameter (number));
        }

        if (verb == "property" && w.size() >= 3)
        {
            if (w.size() > 3)
            {
                const auto valueStart = line.find (w[3], line.find (w[2]) + w[2].size());

                if (! sim.setPropertyValue (w[2], line.substr (valueStart)))
                    return "error no property " + w[2];
            }

            return "ok " + printable (sim.getPropertyValue (w[2]));
        }

        if (verb == "name")
            return "ok " + printable (w.size() > 2 ? sim.getPresetName (std::atoi (w[2].c_str())) : sim.getName());

        if (verb == "config")
        {
            std::vector<std::string> list;

            for (auto& l : sim.configuration)
                list.push_back (printable (l));

            return lines (list);
        }

        if (verb == "violations")
            return lines ({ sim.violations.begin(), sim.violations.end() },
                          std::to_string (sim.violationCount) + " " + std::to_string (sim.violations.size()));

        if (verb == "frames")
        {
            const auto count = w.size() > 2 ? (size_t) std::max (0, std::atoi (w[2].c_str())) : (size_t) 16;
            std::vector<std::string> list;
            const auto& frames = sim.receivedFrames;

            for (auto i = frames.size() > count ? frames.size() - count : 0; i < frames.size(); ++i)
                list.push_back (SimFrame::toHex (frames[i].data(), frames[i].size()));

            return lines (list);
        }

        if (verb == "clear")
        {
            sim.clearRecords();
            return "ok";
        }

        if (verb == "update" && w.size() == 3)
        {
            sim.updateMode = w[2] == "on";
            return "ok";
        }

        if (verb == "firmware")
            return "ok blocks=" + std::to_string (sim.firmwareBlocksGood) + " bad=" + std::to_string (sim.firmwareBlocksBad)
                   + " chunks=" + std::to_string (sim.firmwareChunks);

        if (verb == "flash" && w.size() == 4 && ! sim.flash.empty())
        {
            const auto address = std::strtoul (w[2].c_str(), nullptr, 0);
            const auto count = std::min<unsigned long> (256, std::strtoul (w[3].c_str(), nullptr, 0));

            if (address + count > sim.flash.size())
                return "error beyond the end of flash";

            return "ok " + SimFrame::toHex (sim.flash.data() + address, count);
        }

        return "error unknown command: " + line;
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
            if (error != nullptr) *error = "bad discovery address " + d.options.udpAddress;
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
            if (error != nullptr) *error = "control port: " + reason;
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
