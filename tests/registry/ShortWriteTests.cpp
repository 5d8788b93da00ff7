// Saves that the file system cuts short must leave the previous file whole: the known-device
// file, the sort-terms file and the event log. The file system refuses in two ways: a file
// size limit (the kernel then writes part of a block and reports the short count), and a
// small tmpfs, mounted in a mount namespace of this test's own, filled up to one free page.
#include "registry/DeviceTree.h"
#include "registry/EventLog.h"
#include "support/FakeDevice.h"
#include "support/TestHelpers.h"
#include "view/SortTerms.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace DeviceIds;
using zvktest::FakeDevice;

namespace
{
constexpr int pageSize = 4096;

/** Files may grow to no more than a few hundred bytes while it lives. */
class FileSizeLimit
{
public:
    FileSizeLimit()
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &previous);
        auto limited = previous;
        limited.rlim_cur = 300;
        ok = ::setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    bool ok = false;

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

/** A 256 KiB tmpfs over a folder, visible to this thread's private mount namespace only. */
class SmallFileSystem
{
public:
    explicit SmallFileSystem (const juce::File& f) : folder (f)
    {
        static const bool privateNamespace = ::unshare (CLONE_NEWNS) == 0 && ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;

        folder.createDirectory();
        mounted = privateNamespace && ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=256k") == 0;
    }

    ~SmallFileSystem()
    {
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    /** Fills the file system up to its last free page. */
    bool fill()
    {
        const auto path = folder.getChildFile ("filler").getFullPathName();
        const auto fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

        if (fd < 0)
            return false;

        char block[pageSize] = {};
        off_t written = 0;

        for (ssize_t n; (n = ::write (fd, block, sizeof (block))) > 0;)
            written += n;

        const auto ok = written >= 2 * pageSize && ::ftruncate (fd, (written / pageSize - 1) * pageSize) == 0;
        ::close (fd);
        return ok;
    }

    bool mounted = false;

private:
    juce::File folder;
};

//==============================================================================
/** One file the program writes: how to write its first content, and how to make the program
    write a larger one (between two and four pages, so that one free page cannot hold it).
*/
struct Writer
{
    const char* what;
    juce::String fileName;
    std::function<void()> writeFirst;
    std::function<void()> writeLarger;
};

juce::String longText (int length)
{
    return juce::String::repeatedString ("0123456789", length / 10);
}

struct ShortWriteTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;
    zvktest::FakeDialogs dialogs;

    std::unique_ptr<DeviceTree> registry;
    std::unique_ptr<SortTerms> sortTerms;
    std::unique_ptr<EventLog> eventLog;

    void TearDown() override
    {
        registry.reset();
        sortTerms.reset();
        eventLog.reset();
    }

    static juce::ValueTree devicesWithLocations (int count)
    {
        juce::ValueTree devices (Devices);

        for (int i = 0; i < count; ++i)
        {
            juce::ValueTree device (Browser);
            device.setProperty (MacAddress, juce::String::formatted ("02-00-00-00-01-%02X", i), nullptr);
            device.setProperty ("Location", "Location number " + juce::String (i) + " in the east wing", nullptr);
            device.setProperty (Online_RO, true, nullptr);
            devices.appendChild (device, nullptr);
        }

        return devices;
    }

    std::vector<Writer> writers()
    {
        return {
            { "known-device file", "ZVKRemote.xml",
              [this] {
                  registry = std::make_unique<DeviceTree> (dialogs);
                  registry->addDevice (new FakeDevice ("W9", "02-00-00-00-00-01"));
              },
              [this] {
                  auto* device = new FakeDevice ("Browser", "02-00-00-00-00-02");
                  device->add ("Notes", longText (9000), true);
                  registry->addDevice (device);
              } },

            { "sort-terms file", "SortTree.xml",
              [this] {
                  sortTerms = std::make_unique<SortTerms> (dialogs);
                  sortTerms->setDeviceTree (devicesWithLocations (3));
                  sortTerms->getTerm (0).setFilterType ("Location", false);
              },
              [this] { sortTerms->setDeviceTree (devicesWithLocations (200)); } },

            { "event log", EventLog::fileNameFor (juce::Time::getCurrentTime()),
              [this] {
                  eventLog = std::make_unique<EventLog> (dialogs);
                  eventLog->append ({ "W9", "02-00-00-00-00-01", "10.0.0.1", "Studio A", "Came online", 1 });
              },
              [this] { eventLog->append ({ "W9", "02-00-00-00-00-01", "10.0.0.1", "Studio A", longText (9000), 1 }); } },
        };
    }

    juce::StringArray filesInProgramFolder() const
    {
        juce::StringArray names;

        for (const auto& f : config.programFolder().findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());

        names.sort (false);
        return names;
    }
};
}

//==============================================================================
TEST_F (ShortWriteTest, SaveCutShortByAFileSizeLimitKeepsTheOldFileWhole)
{
    for (auto& writer : writers())
    {
        SCOPED_TRACE (writer.what);
        TearDown();
        config.programFolder().deleteRecursively();

        writer.writeFirst();
        const auto file = config.programFolder().getChildFile (writer.fileName);
        const auto before = file.loadFileAsString();
        ASSERT_TRUE (before.isNotEmpty());
        const auto filesBefore = filesInProgramFolder();

        {
            FileSizeLimit limit;
            ASSERT_TRUE (limit.ok);
            writer.writeLarger();
        }

        EXPECT_EQ (file.loadFileAsString(), before);
        EXPECT_EQ (filesInProgramFolder(), filesBefore);   // no temporary file left behind

        // With room again, the next save goes through.
        writer.writeLarger();
        EXPECT_GT (file.getSize(), 2 * pageSize);
        EXPECT_NE (juce::parseXML (file), nullptr);
    }
}

TEST_F (ShortWriteTest, SaveOnAFullFileSystemKeepsTheOldFileWhole)
{
    ASSERT_EQ (::geteuid(), 0u) << "mounting the small file system needs root";

    for (auto& writer : writers())
    {
        SCOPED_TRACE (writer.what);
        TearDown();
        config.programFolder().deleteRecursively();

        SmallFileSystem fileSystem (config.programFolder());
        ASSERT_TRUE (fileSystem.mounted) << "cannot mount a tmpfs in a private mount namespace";

        writer.writeFirst();
        const auto file = config.programFolder().getChildFile (writer.fileName);
        const auto before = file.loadFileAsString();
        ASSERT_TRUE (before.isNotEmpty());

        ASSERT_TRUE (fileSystem.fill());
        const auto filesBefore = filesInProgramFolder();

        writer.writeLarger();

        EXPECT_EQ (file.loadFileAsString(), before);
        EXPECT_EQ (filesInProgramFolder(), filesBefore);

        TearDown();   // the registry saves once more on its way out; the file system is still full
        EXPECT_EQ (file.loadFileAsString(), before);
    }
}
