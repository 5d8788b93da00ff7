#include "comms/W9EthernetDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
/** Runs zvk-devsim with the given arguments; its standard output is read line by line. */
class DevsimProcess
{
public:
    explicit DevsimProcess (std::vector<std::string> args, bool quietErrors = false)
    {
        args.insert (args.begin(), ZVK_DEVSIM_PATH);
        std::vector<char*> argv;

        for (auto& a : args)
            argv.push_back (a.data());

        argv.push_back (nullptr);

        int fds[2];

        if (pipe2 (fds, O_CLOEXEC) != 0)
            return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, fds[1], STDOUT_FILENO);

        if (quietErrors)
            posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

        if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;

        posix_spawn_file_actions_destroy (&actions);
        ::close (fds[1]);
        output = fds[0];
    }

    ~DevsimProcess()
    {
        if (pid > 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }

        if (output >= 0)
            ::close (output);
    }

    /** The next line of output, or empty after timeoutMs. */
    std::string readLine (int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        for (;;)
        {
            const auto newline = buffer.find ('\n');

            if (newline != std::string::npos)
            {
                auto line = buffer.substr (0, newline);
                buffer.erase (0, newline + 1);
                return line;
            }

            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
            pollfd p { output, POLLIN, 0 };

            if (left <= 0 || poll (&p, 1, (int) left) <= 0)
                return {};

            char chunk[512];
            const auto n = ::read (output, chunk, sizeof (chunk));

            if (n <= 0)
                return {};

            buffer.append (chunk, (size_t) n);
        }
    }

    /** Waits up to timeoutMs for the process to end; its exit code, or -1. */
    int waitForExit (int timeoutMs)
    {
        for (int waited = 0; waited < timeoutMs; waited += 10)
        {
            int status = 0;

            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = -1;
                return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        return -1;
    }

    pid_t pid = -1;
    int output = -1;
    std::string buffer;
};
}

TEST (DevsimProgram, PlaysTheDevicesItIsGivenUntilInterrupted)
{
    DevsimProcess process ({ "--udp", "off", "--quiet",
                             "--device", "w9@127.0.0.1:0,name=Cli W9",
                             "--device", "browser@127.0.0.1:0,http=none,model=ABCD" });
    ASSERT_GT (process.pid, 0);

    std::vector<int> ports;
    std::string line;

    while (! (line = process.readLine (5000)).empty() && line != "zvk-devsim: ready")
    {
        // Device lines: index, kind, model code, address:port, ...
        std::istringstream in (line);
        int index = -1;
        std::string kind, model, where;

        if (in >> index >> kind >> model >> where && (kind == "w9" || kind == "browser") && where.rfind ("127.0.0.1:", 0) == 0)
            ports.push_back (std::atoi (where.c_str() + 10));
    }

    ASSERT_EQ (line, "zvk-devsim: ready");
    ASSERT_EQ (ports.size(), 2u);

    W9EthernetDevice w9 ("127.0.0.1", "", ports[0]);
    ASSERT_TRUE (w9.readInformation());
    EXPECT_EQ (w9.getName(), "Cli W9");

    kill (process.pid, SIGINT);
    EXPECT_EQ (process.readLine (3000), "zvk-devsim: stopped, 0 protocol violations");
    EXPECT_EQ (process.waitForExit (3000), 0);
}

TEST (DevsimProgram, RefusesBadOptions)
{
    for (auto* bad : { "w9@300.1.1.1", "toaster@127.0.0.1", "w9@127.0.0.1:0,fault=wobble", "w9,model=TOOLONG" })
    {
        DevsimProcess process ({ "--udp", "off", "--device", bad }, true);
        ASSERT_GT (process.pid, 0);
        EXPECT_EQ (process.waitForExit (3000), 2) << bad;
    }
}
