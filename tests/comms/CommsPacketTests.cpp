#include "SimFixture.h"

#include "comms/CommsPacket.h"
#include "comms/ZVKCommsInterface.h"

using namespace zvktest;

namespace
{
std::vector<uint8_t> frameOf (const CommsPacket& packet)
{
    return { packet.getData(), packet.getData() + CommsPacket::frameSize };
}

int sumOf (const std::vector<uint8_t>& frame)
{
    int sum = 0;

    for (auto b : frame)
        sum += b;

    return sum & 0xff;
}

/** A transport that only records what is written. */
struct RecordingTransport : public CommsTransport
{
    bool connect() override
    {
        connected = true;
        return true;
    }
    void disconnect() override
    {
        connected = false;
        ++disconnects;
    }
    bool isConnected() const override { return connected; }
    bool write (const juce::uint8* b, juce::uint8 n) override
    {
        written.emplace_back (b, b + n);
        return writeResult;
    }
    bool read (juce::uint8* b, juce::uint8 n) override
    {
        if (replies.empty())
            return false;

        auto reply = replies.front();
        replies.erase (replies.begin());
        std::copy (reply.begin(), reply.begin() + std::min<size_t> (n, reply.size()), b);
        return reply.size() == n;
    }
    bool setReceiveTimeout (int) override { return connected; }

    bool connected = true, writeResult = true;
    int disconnects = 0;
    std::vector<std::vector<uint8_t>> written, replies;
};
}

//==============================================================================
TEST (CommsPacket, ReadStatusRequestIsTheWorkedFrame)
{
    CommsPacket::Request request (CommsPacket::readStatus, CommsPacket::headerBytes);
    CommsPacket packet;
    packet.build (request.payload.data(), request.length, request.length);

    std::vector<uint8_t> expected (64, 0);
    const uint8_t start[] = { 0xFF, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x15, 0x00, 0x00, 0x00, 0x00 };
    std::copy (std::begin (start), std::end (start), expected.begin());
    expected[63] = 0xDF;

    EXPECT_EQ (frameOf (packet), expected);
}

TEST (CommsPacket, ChecksumMakesEveryFrameSumToZero)
{
    juce::Random random (1234);
    SCOPED_TRACE ("seed 1234");

    for (int trial = 0; trial < 200; ++trial)
    {
        juce::uint8 payload[61];

        for (auto& b : payload)
            b = (juce::uint8) random.nextInt (256);

        const auto length = random.nextInt (70);
        CommsPacket packet;
        packet.build (payload, length, (juce::uint8) length);
        const auto frame = frameOf (packet);

        EXPECT_EQ (sumOf (frame), 0);
        EXPECT_EQ (frame[0], 0xFF);
        EXPECT_EQ (frame[1], length);

        for (int i = 2; i < 63; ++i)
            EXPECT_EQ (frame[(size_t) i], i - 2 < length ? payload[i - 2] : 0) << "byte " << i;
    }
}

TEST (CommsPacket, RequestWritesOutsideThePayloadAreIgnored)
{
    CommsPacket::Request request (CommsPacket::writePropertyValue, 64);
    const std::vector<juce::uint8> tooLong (80, 'x');
    request.data (0, tooLong.data(), tooLong.size()).set (-1, 9).set (61, 9);

    EXPECT_EQ (request.length, 64);
    EXPECT_EQ (request.payload[60], 'x');
    EXPECT_EQ (request.payload[4], 0x02);
}

TEST (ZVKCommsInterface, FailedWriteDisconnectsAndLaterRequestsSendNothing)
{
    RecordingTransport transport;
    ZVKCommsInterface comms;
    comms.setTransport (&transport);
    transport.writeResult = false;

    juce::uint8 reply[64];
    EXPECT_FALSE (comms.exchange (CommsPacket::Request (CommsPacket::readStatus, 11), reply));
    EXPECT_FALSE (transport.isConnected());
    EXPECT_EQ (transport.written.size(), 1u);

    EXPECT_FALSE (comms.exchange (CommsPacket::Request (CommsPacket::readStatus, 11), reply));
    EXPECT_EQ (transport.written.size(), 1u);
}

TEST (ZVKCommsInterface, FailedReadLeavesTheOutputUntouched)
{
    RecordingTransport transport;
    ZVKCommsInterface comms;
    comms.setTransport (&transport);
    transport.replies.push_back (std::vector<uint8_t> (40, 0x11));

    juce::uint8 reply[64];
    std::fill (std::begin (reply), std::end (reply), (juce::uint8) 0xAB);

    EXPECT_FALSE (comms.receivePacket (reply));
    EXPECT_FALSE (transport.isConnected());

    for (auto b : reply)
        ASSERT_EQ (b, 0xAB);
}

TEST (ZVKCommsInterface, ListenersAreAddedOnce)
{
    struct Listener : ZVKDeviceListener
    {
        void commsError (ZVKDevice*) override {}
    } listener;

    ZVKCommsInterface comms;
    comms.addListener (&listener);
    comms.addListener (&listener);
    EXPECT_EQ (comms.getNumListeners(), 1);
}

//==============================================================================
// Every request layout of the command table, as the simulated device receives it.
class RequestLayouts : public SimFixture
{};

TEST_F (RequestLayouts, W9RequestsArriveByteForByte)
{
    const auto d = addW9 ("w9,update=1");
    auto w9 = connectW9 (d);
    ASSERT_TRUE (w9->isConnected());

    float value = 0;
    juce::uint8 block[32], name[16], network[8];
    const juce::uint8 chunk[32] = { 1, 2, 3 };

    EXPECT_TRUE (w9->readStatus());
    EXPECT_TRUE (w9->writeParameter (0x0402, 1.0f));
    EXPECT_TRUE (w9->readParameter (1292, value));
    EXPECT_TRUE (w9->readParameterBlock (1, block));
    EXPECT_TRUE (w9->readName (3, name));
    EXPECT_TRUE (w9->writeName ("Studio", 2));
    EXPECT_TRUE (w9->readNetworkParameter (1032, network));
    EXPECT_TRUE (w9->sendFirmwareBlockHeader (94, 95, 0x11223344));
    EXPECT_TRUE (w9->sendFirmwareChunk (0, chunk));
    EXPECT_TRUE (w9->setUpdateMode (false));
    ASSERT_TRUE (awaitRequests (d, 10));

    const auto frames = framesOf (d);
    ASSERT_EQ (frames.size(), 10u);

    struct Expected
    {
        int length;
        std::vector<uint8_t> payload;
    };

    // clang-format off
    const Expected expected[] =
    {
        { 11, { 0, 0, 0, 0, 2, 0, 0x15, 0, 0, 0, 0 } },
        { 15, { 0, 0, 0, 0, 2, 4, 0x17, 0x02, 0x04, 0, 0, 0x00, 0x00, 0x80, 0x3F } },
        { 11, { 0, 0, 0, 0, 2, 0, 0x18, 0x0C, 0x05, 0, 0 } },
        { 11, { 0, 0, 0, 0, 2, 0, 0x20, 1, 0, 0, 0 } },
        { 11, { 0, 0, 0, 0, 2, 0, 0x22, 3, 0, 0, 0 } },
        { 43, { 0, 0, 0, 0, 2, 0x20, 0x24, 0, 0, 0, 0, 'S', 't', 'u', 'd', 'i', 'o', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2 } },
        { 11, { 0, 0, 0, 0, 2, 0, 0x28, 0x08, 0x04, 0, 0 } },
        { 19, { 0, 0, 0, 0, 2, 0x08, 0x03, 0, 0, 0, 0, 94, 0, 95, 0, 0x44, 0x33, 0x22, 0x11 } },
        { 43, { 0, 0, 0, 0, 2, 0x20, 0x01, 0, 0, 0, 0, 1, 2, 3 } },
        { 11, { 0, 0, 0, 0, 2, 0, 0x80, 0, 0, 0, 0 } },
    };
    // clang-format on

    for (size_t i = 0; i < frames.size(); ++i)
    {
        std::vector<uint8_t> frame (64, 0);
        frame[0] = 0xFF;
        frame[1] = (uint8_t) expected[i].length;
        std::copy (expected[i].payload.begin(), expected[i].payload.end(), frame.begin() + 2);
        frame[63] = devsim::SimFrame::checksum (frame.data());

        EXPECT_EQ (bytesOf (frames[i]), frame) << "request " << i;
    }

    EXPECT_EQ (frames[0][63], 0xDF);

    EXPECT_EQ (violations (d), 0);
}

TEST_F (RequestLayouts, WriteParameterOfOneToParameter0x0402)
{
    const auto d = addW9();
    auto w9 = connectW9 (d);
    ASSERT_TRUE (w9->writeParameter (0x0402, 1.0f));
    ASSERT_TRUE (awaitRequests (d, 1));

    const auto frame = framesOf (d).at (0);
    const std::vector<uint8_t> payload (frame.begin() + 2, frame.begin() + 17);
    EXPECT_EQ (payload, (std::vector<uint8_t> { 0x00, 0x00, 0x00, 0x00, 0x02, 0x04, 0x17, 0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F }));
    EXPECT_EQ (frame[1], 15);
}

TEST_F (RequestLayouts, FiftyByteTextFramesByteForByte)
{
    const auto d = addBrowser ("browser,props=none,prop=Note=x");
    auto device = connectBrowser (d);
    ASSERT_TRUE (device->readInformation());
    clearRecords (d);

    const std::string text50 = "The quick brown fox jumps over the lazy dog 123456";
    ASSERT_EQ (text50.size(), 50u);

    ASSERT_TRUE (device->setProperty ("Note", text50));
    ASSERT_TRUE (device->writeConfigurationLine (text50));
    ASSERT_TRUE (awaitRequests (d, 2));

    const auto frames = framesOf (d);
    ASSERT_EQ (frames.size(), 2u);

    for (int i = 0; i < 2; ++i)
    {
        const auto& f = frames[(size_t) i];
        SCOPED_TRACE (i == 0 ? "0x2E" : "0x35");

        EXPECT_EQ (f[0], 0xFF);
        EXPECT_EQ (f[1], 0x40);
        EXPECT_EQ (f[6], 0x02);
        EXPECT_EQ (f[7], 50);
        EXPECT_EQ (f[8], i == 0 ? 0x2E : 0x35);
        EXPECT_EQ (f[9], 0);   // the property's position; the configuration line has none
        EXPECT_EQ (std::string (f.begin() + 13, f.begin() + 63), text50);
        EXPECT_EQ (f[63], devsim::SimFrame::checksum (f.data()));
    }

    EXPECT_EQ (violations (d), 0);
    EXPECT_EQ (onDevice (d, [] (devsim::SimulatedDevice& s) { return s.getPropertyValue ("Note"); }), text50);
    EXPECT_EQ (onDevice (d, [] (devsim::SimulatedDevice& s) { return s.configuration.back(); }), text50);
}

TEST_F (RequestLayouts, BrowserRequestsPassTheSimulatorsChecks)
{
    const auto d = addBrowser();
    auto device = connectBrowser (d);
    ASSERT_TRUE (device->readInformation());

    juce::uint32 info[4] = {};
    const juce::uint8 bytes[32] = { 0x12, 0x34 };
    juce::uint8 readBack[32] = {};
    std::string line;
    bool more = false;

    EXPECT_TRUE (device->readFlashInformation (info));
    EXPECT_TRUE (device->eraseSector (16));
    EXPECT_TRUE (device->setFlashAddress (0x400000));
    EXPECT_TRUE (device->writeFlashData (bytes, 2));
    EXPECT_TRUE (device->setFlashAddress (0x400000));
    EXPECT_TRUE (device->readFlashData (readBack, 3));
    EXPECT_TRUE (device->readConfigurationLine (true, line, more));
    EXPECT_TRUE (device->setProperty ("Location", "Studio 4"));
    EXPECT_TRUE (device->readStatus());

    EXPECT_EQ (readBack[0], 0x12);
    EXPECT_EQ (readBack[1], 0x34);
    EXPECT_EQ (readBack[2], 0xFF);
    EXPECT_EQ (info[2], 3u);
    EXPECT_EQ (violations (d), 0);
}
