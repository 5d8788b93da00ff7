// The registry without a window: this program links the core library and JUCE's core modules
// only, so a registry run as a service finds, supervises and reconnects its devices just as the
// window's does.
#include "RegistryOnSimulator.h"

#if JUCE_MODULE_AVAILABLE_juce_gui_basics || JUCE_MODULE_AVAILABLE_juce_graphics || JUCE_MODULE_AVAILABLE_juce_gui_extra
#error "The headless registry tests must not link a JUCE GUI module"
#endif

using namespace DeviceIds;

namespace
{
/** Simulated devices on loopback addresses of this process, each on an address of its own and
    all on one ephemeral TCP port; the registry broadcasts to the simulator's address.
*/
struct HeadlessRegistryTest : public zvktest::RegistryOnSimulator<0x01>
{
    void SetUp() override { newSimulator(); }

    /** The entries of the event log for one device, as "message" texts in order. */
    juce::StringArray logged (int host) const
    {
        juce::StringArray messages;
        tree->getEventLog().waitUntilWritten();
        auto root = juce::parseXML (tree->getEventLog().getFile());

        if (root == nullptr)
            return messages;

        for (auto* device : root->getChildIterator())
            if (device->getStringAttribute ("MacAddress") == mac (host))
                for (auto* entry : device->getChildIterator())
                    messages.add (entry->getStringAttribute ("Msg"));

        return messages;
    }

    /** The known-device file's element of a device, or null. */
    std::unique_ptr<juce::XmlElement> storedNode (int host) const
    {
        auto stored = juce::parseXML (config.programFolder().getChildFile ("ZVKRemote.xml"));
        auto* element = stored != nullptr ? stored->getChildByAttribute ("MacAddress", mac (host)) : nullptr;
        return element != nullptr ? std::make_unique<juce::XmlElement> (*element) : nullptr;
    }
};
}

//==============================================================================
TEST_F (HeadlessRegistryTest, DiscoveryFilesEveryAnsweringDeviceUnderItsMacAndStoresIt)
{
    struct Case
    {
        std::string kind;
        int host;
        std::string name;
        juce::Identifier type;
    };

    const std::vector<Case> cases { { "w9", 11, "Studio A", W9 }, { "browser", 12, "Rack Left", Browser } };

    for (const auto& c : cases)
        addDevice (c.kind, c.host, "name=" + c.name);

    start();
    ASSERT_TRUE (waitUntilOnline ({ 11, 12 }));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        EXPECT_EQ (node (c.host).getType(), c.type);
        EXPECT_EQ (node (c.host)[IPAddress].toString(), juce::String (address (c.host)));
        EXPECT_NE (tree->getDevice (mac (c.host)), nullptr);
        EXPECT_EQ (logged (c.host), juce::StringArray ("Came online"));
    }

    EXPECT_EQ (tree->getRegistryTree().getNumChildren(), (int) cases.size());

    // The known-device file follows within its debounce.
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return storedNode (11) != nullptr && storedNode (12) != nullptr; }, 3000));
    EXPECT_EQ (storedNode (11)->getTagName(), "W9");
    EXPECT_EQ (storedNode (12)->getStringAttribute ("IPAddress"), juce::String (address (12)));
}

TEST_F (HeadlessRegistryTest, SupervisionMarksASilentDeviceOfflineAndTheReconnectBringsItBack)
{
    for (const std::string kind : { "w9", "browser" })
    {
        SCOPED_TRACE (kind);
        tree.reset();
        simulator->stop();
        udpPort = 0;
        SetUp();
        tcpPort = 0;
        config.programFolder().deleteRecursively();

        addDevice (kind, 21, "name=Returning");
        addDevice ("w9", 22, "name=Steady");
        start();

        ASSERT_TRUE (waitUntilOnline ({ 21, 22 }));
        const auto* object = tree->getDevice (mac (21));

        command ("fault 0 refuse");
        ASSERT_TRUE (zvktest::pumpUntil ([&] { return ! isOnline (21); }, 2000));
        EXPECT_TRUE (isOnline (22));
        EXPECT_EQ (tree->getDevice (mac (21)), object);   // the object is kept while it is away
        ASSERT_TRUE (zvktest::pumpUntil ([&] {
            auto stored = storedNode (21);
            return stored != nullptr && stored->getStringAttribute ("Online_RO") == "0";
        },
                                         3000));

        // No discovery request goes out again: the registry tries the stored address itself.
        command ("fault 0 none");
        ASSERT_TRUE (zvktest::pumpUntil ([&] { return isOnline (21); }, 10000));
        EXPECT_EQ (logged (21), juce::StringArray ({ "Came online", "Went offline", "Came online" }));
        EXPECT_EQ (tree->getRegistryTree().getNumChildren(), 2);
        EXPECT_EQ (logged (22), juce::StringArray ("Came online"));
    }
}
