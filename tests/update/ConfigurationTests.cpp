#include "comms/SimFixture.h"
#include "registry/DeviceTree.h"
#include "support/TestHelpers.h"
#include "update/ConfigurationFile.h"
#include "update/ConfigurationFlows.h"
#include "update/ConfigurationTransfer.h"

using namespace zvktest;
using namespace DeviceIds;

namespace
{
const juce::String header { "# NQP4 Configuration File" };

std::vector<std::string> toStd (const ConfigurationLines& lines)
{
    return lines;
}

std::string utf8Of (const juce::String& text)
{
    return text.toStdString();
}

/** A fresh temporary folder for the files a test writes. */
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder { juce::File::createTempFile ("zvk-config") };
};

/** Configuration files and the device side of the lines, against the simulator. */
class Configuration : public SimFixture
{
protected:
    ScratchFolder scratch;

    std::vector<std::string> configurationOf (int device)
    {
        return onDevice (device, [] (devsim::SimulatedDevice& d) { return d.configuration; });
    }

    void setConfiguration (int device, std::vector<std::string> lines)
    {
        simulator.withDevice (device, [&] (devsim::SimulatedDevice& d) { d.configuration = lines; });
    }

    /** The data texts of the 0x35 frames a device received, in order. */
    std::vector<std::string> writtenLines (int device)
    {
        std::vector<std::string> list;

        for (auto& f : framesOf (device))
            if (f[8] == 0x35)
                list.emplace_back (reinterpret_cast<const char*> (f.data() + 13), (size_t) f[7]);

        return list;
    }
};
}

//==============================================================================
TEST_F (Configuration, FileIsAcceptedOnlyWithTheExtensionInAnyCaseAndTheExactHeader)
{
    // clang-format off
    struct Case { const char* name; juce::String text; bool accepted; const char* headerEnd = "\n"; };
    // clang-format on

    // clang-format off
    const Case cases[] =
    {
        { "CONFIG.TXT",     header + "\nA=1\n",              false },
        { "device.set",     header + "\nA=1\n",              true  },
        { "Studio.SET",     header + "\r\nA=1\r\n",          true, "\r\n" },   // stored line ends stay
        { "Mixed.SeT",      header,                          true  },
        { "wrong.SET",      "# NQP4 Configuration File \n",  false },   // not exactly the header
        { "lower.SET",      "# nqp4 configuration file\n",   false },
        { "empty.SET",      "",                              false },
        { "SET",            header + "\n",                   false },   // no extension at all
    };
    // clang-format on

    for (const auto& c : cases)
    {
        const auto file = scratch.file (c.name);
        file.replaceWithText (c.text, false, false, nullptr);

        ConfigurationLines lines { "left over" };
        EXPECT_EQ (ConfigurationFile::readConfigurationFile (file, lines), c.accepted) << c.name;

        if (c.accepted)
        {
            EXPECT_EQ (lines[0], utf8Of (header + c.headerEnd)) << c.name;
        }
    }

    ConfigurationLines lines;
    EXPECT_FALSE (ConfigurationFile::readConfigurationFile (scratch.file ("missing.SET"), lines));
    EXPECT_TRUE (lines.empty());
}

TEST_F (Configuration, AFilesLinesAreItsBytesAndOnlyWholeLoadableFilesAreRead)
{
    const auto h = header.toStdString();
    const auto longest = "A=" + std::string (47, 'x');   // 49 bytes, 50 with its line feed

    // clang-format off
    struct Case { const char* name; std::string bytes; bool accepted; ConfigurationLines lines; };
    const Case cases[] =
    {
        { "Latin-1 and control bytes", h + "\nCaf\xE9\nTag=A\x01" "B\n",  true,  { h + "\n", "Caf\xE9\n", "Tag=A\x01" "B\n" } },
        { "CR LF kept",                h + "\r\nGain=-3.0\r\n",           true,  { h + "\r\n", "Gain=-3.0\r\n" } },
        { "a CR alone ends a line",    h + "\rA=1\rB=2",                   true,  { h + "\r\n", "A=1\r\n", "B=2\n" } },
        { "empty lines",               h + "\n\n\r\nA=1\n",               true,  { h + "\n", "\n", "\r\n", "A=1\n" } },
        { "the longest line",          h + "\n" + longest,                 true,  { h + "\n", longest + "\n" } },
        { "a line too long",           h + "\n" + longest + "x\n",         false, {} },
        { "CR LF makes it too long",   h + "\n" + longest + "\r\n",        false, {} },
        { "a zero byte",               h + "\nA=1" + std::string (1, '\0') + "\n", false, {} },
        { "a header of other bytes",   "# NQP4 Configuration File\xA0\n",   false, {} },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        const auto file = scratch.file ("bytes.SET");
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));

        ConfigurationLines lines { "left over" };
        EXPECT_EQ (ConfigurationFile::readConfigurationFile (file, lines), c.accepted) << c.name;
        EXPECT_EQ (lines, c.lines) << c.name;
    }
}

TEST_F (Configuration, EveryLineOfAFileGetsOneLineFeed)
{
    const auto file = scratch.file ("three.SET");
    file.replaceWithText (header + "\nName=Rack Left\r\nGain=-6.0", false, false, nullptr);

    ConfigurationLines lines;
    ASSERT_TRUE (ConfigurationFile::readConfigurationFile (file, lines));
    EXPECT_EQ (toStd (lines), (std::vector<std::string> { header.toStdString() + "\n", "Name=Rack Left\r\n", "Gain=-6.0\n" }));
}

TEST_F (Configuration, WritingAFileReplacesItWithTheTextsUnchanged)
{
    const auto file = scratch.file ("out.SET");
    file.replaceWithText ("an older and much longer content that must not survive in any part\n");

    const juce::String cafe (juce::CharPointer_UTF8 ("Name=Caf\xc3\xa9\n"));
    const ConfigurationLines lines { utf8Of (header + "\n"), utf8Of (cafe), "Last" };
    ASSERT_TRUE (ConfigurationFile::writeConfigurationFile (lines, file));

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    EXPECT_EQ (bytes.toString(), header + "\n" + cafe + "Last");
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFiles), 1);   // no temporary left

    EXPECT_FALSE (ConfigurationFile::writeConfigurationFile ({}, file));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (ConfigurationFile::writeConfigurationFile (lines, scratch.file ("no folder/out.SET")));
}

//==============================================================================
TEST_F (Configuration, ReadingGivesEveryLineOfTheDeviceAsSent)
{
    const auto d = addBrowser();
    auto device = connectBrowser (d);

    ConfigurationLines lines { "left over" };
    ASSERT_TRUE (ConfigurationTransfer::readConfiguration (*device, lines));
    EXPECT_EQ (toStd (lines), configurationOf (d));
    EXPECT_EQ (lines.size(), 6u);

    // The first request asks for the first line, every later one for the next.
    std::vector<int> selectors;

    for (auto& r : requestsOf (d))
        if (r.first == 0x36)
            selectors.push_back (r.second & 0xff);

    EXPECT_EQ (selectors, (std::vector<int> { 0, 1, 1, 1, 1, 1 }));
    EXPECT_EQ (violations (d), 0);
}

TEST_F (Configuration, ADeviceWithOneLineGivesExactlyThatText)
{
    const auto d = addBrowser();
    setConfiguration (d, { "# NQP4 Configuration File\r\n" });
    auto device = connectBrowser (d);

    ConfigurationLines lines;
    ASSERT_TRUE (ConfigurationTransfer::readConfiguration (*device, lines));
    EXPECT_EQ (toStd (lines), (std::vector<std::string> { "# NQP4 Configuration File\r\n" }));
}

TEST_F (Configuration, AReadThatBreaksOffFails)
{
    const auto d = addBrowser ("browser,fault=close-after:3");
    auto device = connectBrowser (d);

    ConfigurationLines lines;
    EXPECT_FALSE (ConfigurationTransfer::readConfiguration (*device, lines));
}

TEST_F (Configuration, WritingSendsOneFramePerLineAndReadsNoReply)
{
    const auto d = addBrowser();
    auto device = connectBrowser (d);
    clearRecords (d);

    const ConfigurationLines lines { utf8Of (header + "\n"), "Name=Left\n", "Gain=-3.0\n" };
    ASSERT_TRUE (ConfigurationTransfer::writeConfiguration (*device, lines));
    ASSERT_TRUE (awaitRequests (d, 3));

    EXPECT_EQ (writtenLines (d), toStd (lines));
    EXPECT_EQ (configurationOf (d), toStd (lines));
    EXPECT_EQ (violations (d), 0);
}

TEST_F (Configuration, NothingIsSentWhenAnyLineIsTooLongOrTheListIsEmpty)
{
    const auto d = addBrowser();
    auto device = connectBrowser (d);
    const auto before = configurationOf (d);
    clearRecords (d);

    const auto fits = utf8Of (juce::String::repeatedString ("x", 49) + "\n");
    const auto tooLong = utf8Of (juce::String::repeatedString ("x", 50) + "\n");

    EXPECT_FALSE (ConfigurationTransfer::writeConfiguration (*device, { utf8Of (header + "\n"), tooLong, "A=1\n" }));
    EXPECT_FALSE (ConfigurationTransfer::writeConfiguration (*device, {}));

    // A request the device must answer proves the refused writes were never on the wire.
    ASSERT_TRUE (device->readStatus());
    EXPECT_EQ (requestCount (d), 1);
    EXPECT_EQ (configurationOf (d), before);

    EXPECT_TRUE (ConfigurationTransfer::writeConfiguration (*device, { utf8Of (header + "\n"), fits }));
    ASSERT_TRUE (awaitRequests (d, 3));
    EXPECT_EQ (configurationOf (d).back(), fits);
}

TEST_F (Configuration, WritingToAClosedConnectionFails)
{
    const auto d = addBrowser();
    auto device = connectBrowser (d);
    device->getTransport()->disconnect();

    EXPECT_FALSE (ConfigurationTransfer::writeConfiguration (*device, { utf8Of (header + "\n") }));
}
