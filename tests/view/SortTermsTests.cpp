#include "registry/DeviceTree.h"
#include "registry/TreeFiles.h"
#include "view/DeviceDisplay.h"
#include "support/FakeDevice.h"
#include "support/TestHelpers.h"
#include "view/GroupComparator.h"
#include "view/SortTerms.h"

#include <gtest/gtest.h>

using namespace DeviceIds;

namespace
{
/** A device object whose property list the test shapes freely. */
struct ShapedDevice : public zvktest::FakeDevice
{
    ShapedDevice (const juce::String& type, const juce::String& mac, const juce::StringPairArray& values)
        : FakeDevice (type, mac)
    {
        for (auto& key : values.getAllKeys())
        {
            removeEntry (key);

            if (values[key] != "<none>")
                add (key, values[key], true);
        }
    }

    void removeEntry (const juce::String& name)
    {
        for (int i = properties.size(); --i >= 0;)
            if (properties[i]->name == name)
                properties.remove (i);
    }
};

juce::StringPairArray values (std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    juce::StringPairArray result;

    for (auto& [k, v] : pairs)
        result.set (k, v);

    return result;
}

juce::String mac (int n)
{
    return juce::String::formatted ("00-00-00-00-01-%02X", n);
}

/** The display tree as text: groups as "type{...}", devices by their DeviceName. */
juce::String describe (const juce::ValueTree& node)
{
    juce::StringArray parts;

    for (const auto& child : node)
    {
        if (child.hasProperty (MacAddress))
            parts.add (child[DeviceName].toString());
        else
            parts.add (child.getType().toString() + "{" + describe (child) + "}");
    }

    return parts.joinIntoString (",");
}

juce::StringArray entryNames (const SortTerm& term)
{
    juce::StringArray names;

    for (int i = 0; i < term.getNumEntries(); ++i)
        names.add (term.getEntry (i)[Name].toString() + ((bool) term.getEntry (i)[Enabled] ? "" : "(off)"));

    return names;
}

int entryIndex (const SortTerm& term, const juce::String& name)
{
    for (int i = 0; i < term.getNumEntries(); ++i)
        if (term.getEntry (i)[Name].toString() == name)
            return i;

    return -1;
}

struct CountingListener : public SortTerms::Listener
{
    void sortTermChanged (int termIndex, SortTerm&) override { calls.add (termIndex); }
    juce::Array<int> calls;
};

//==============================================================================
struct SortTermsTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;
    zvktest::FakeDialogs dialogs;

    juce::File sortFile() const { return config.programFolder().getChildFile ("SortTree.xml"); }

    void addDevice (DeviceTree& tree, int n, const juce::String& name,
                    std::initializer_list<std::pair<const char*, const char*>> extra, const juce::String& type = "Browser")
    {
        auto v = values (extra);
        v.set ("DeviceName", name);
        tree.addDevice (new ShapedDevice (type, mac (n), v));
    }

    /** Lets the display's asynchronous rebuild run: a rebuild asked for soon after the last
        one waits for the rest of the display's rebuild interval.
    */
    static void settle (const DeviceDisplay& display)
    {
        zvktest::pumpFor (30);
        zvktest::pumpUntil ([&] { return ! display.isRebuildPending(); }, 5000);
    }
};
}

//==============================================================================
TEST (GroupComparatorTest, OrdersByCodePointAndNumbersByValueWithNotAvailableLast)
{
    // clang-format off
    struct Case { const char* a; const char* b; int sign; };
    const Case cases[] = {
        { "Studio B", "Studio b", -1 },
        { "Studio b", "Studio B",  1 },
        { "Zone",     "annex",    -1 },
        { "N/A",      "annex",     1 },
        { "zzz",      "N/A",      -1 },
        { "N/A",      "N/A",       0 },
        { "Filter_10", "Filter_2",  1 },
        { "Rack 1",   "Rack 1",    0 },
        { "Mon 2",    "Mon 11",   -1 },
        { "Mon 11",   "Mon 2",     1 },
        { "Mon 9b",   "Mon 10a",  -1 },
        { "Mon 2 x",  "Mon 2 y",  -1 },
        { "Mon 02",   "Mon 2",    -1 },   // equal numbers: code points decide, never a tie
        { "Mon 2",    "Mon 2a",   -1 },
        { "10.0.0.9", "10.0.0.10", -1 },
        { "Mon",      "Mon 1",    -1 },
        { "99999999999999999999", "100000000000000000000", -1 },   // longer than any int
    };
    // clang-format on

    for (auto& c : cases)
    {
        const int r = GroupComparator::compareTexts (c.a, c.b);
        EXPECT_EQ ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST (GroupComparatorTest, SortKeepsEqualNodesInTheirOrder)
{
    juce::ValueTree node ("Devices");

    for (auto [type, tag] : { std::pair { "b", "1" }, { "N/A", "2" }, { "a", "3" }, { "b", "4" }, { "A", "5" } })
    {
        juce::ValueTree child { juce::Identifier (type) };
        child.setProperty ("tag", tag, nullptr);
        node.appendChild (child, nullptr);
    }

    GroupComparator comparator;
    comparator.sortChildren (node);

    juce::StringArray order;

    for (const auto& child : node)
        order.add (child.getType().toString() + child["tag"].toString());

    EXPECT_EQ (order.joinIntoString (" "), "A5 a3 b1 b4 N/A2");
}

//==============================================================================
TEST_F (SortTermsTest, MissingValuesFormTheNotAvailableGroupWhichCanBeSwitchedOff)
{
    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    addDevice (tree, 1, "One", { { "Location", "Studio A" } });
    addDevice (tree, 2, "Two", { { "Location", "<none>" } });

    auto& term = deviceDisplay.getSortTerms().getTerm (0);
    term.setFilterType ("Location", true);
    settle (deviceDisplay);

    EXPECT_EQ (describe (deviceDisplay.getDisplayTree()), "Studio A{One},N/A{Two}");
    EXPECT_EQ (deviceDisplay.getDisplayTree()[NodeDescription_RO].toString(), "Location");
    EXPECT_EQ (deviceDisplay.getDisplayTree()[Property].toString(), "Location");

    auto group = deviceDisplay.getDisplayTree().getChild (0);
    EXPECT_EQ (group[Property].toString(), "Location");
    EXPECT_EQ (group[Value].toString(), "Studio A");

    term.setFilterEnabled (entryIndex (term, "Studio A"), false);
    settle (deviceDisplay);
    EXPECT_EQ (describe (deviceDisplay.getDisplayTree()), "N/A{Two}");

    term.setFilterEnabled (entryIndex (term, "N/A"), false);
    settle (deviceDisplay);
    EXPECT_EQ (describe (deviceDisplay.getDisplayTree()), "");
}

TEST_F (SortTermsTest, TheTextNotAvailableJoinsTheDevicesWithoutTheProperty)
{
    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    addDevice (tree, 1, "Literal", { { "Location", "N/A" } });
    addDevice (tree, 2, "Missing", { { "Location", "<none>" } });
    addDevice (tree, 3, "Placed", { { "Location", "Rack 2" } });

    auto& term = deviceDisplay.getSortTerms().getTerm (0);
    term.setFilterType ("Location", true);
    settle (deviceDisplay);

    EXPECT_EQ (entryNames (term).joinIntoString ("|"), "Rack 2|N/A");   // listed by value, as the groups
    EXPECT_EQ (describe (deviceDisplay.getDisplayTree()), "Rack 2{Placed},N/A{Literal,Missing}");
}

TEST_F (SortTermsTest, GroupsFollowCodePointOrder)
{
    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    int n = 0;

    for (auto* location : { "annex", "Studio b", "Zone", "Studio B" })
    {
        ++n;
        addDevice (tree, n, "D" + juce::String (n), { { "Location", location } });
    }

    addDevice (tree, ++n, "Nowhere", { { "Location", "<none>" } });

    deviceDisplay.getSortTerms().getTerm (0).setFilterType ("Location", true);
    settle (deviceDisplay);

    EXPECT_EQ (describe (deviceDisplay.getDisplayTree()), "Studio B{D4},Studio b{D2},Zone{D3},annex{D1},N/A{Nowhere}");
}

TEST_F (SortTermsTest, TwoTermsNestGroupsAndKeepRegistryOrderBelowThem)
{
    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    addDevice (tree, 1, "A1", { { "Location", "Rack 2" }, { "DeviceModel", "X" } });
    addDevice (tree, 2, "A2", { { "Location", "Rack 1" }, { "DeviceModel", "Y" } });
    addDevice (tree, 3, "A3", { { "Location", "Rack 2" }, { "DeviceModel", "X" } });
    addDevice (tree, 4, "A4", { { "Location", "Rack 2" }, { "DeviceModel", "<none>" } });

    auto& terms = deviceDisplay.getSortTerms();
    terms.getTerm (0).setFilterType ("Location", true);
    terms.getTerm (1).setFilterType ("DeviceModel", true);
    settle (deviceDisplay);

    // Rack 1 has no "X" device and nothing without a model: those groups are pruned.
    EXPECT_EQ (describe (deviceDisplay.getDisplayTree()), "Rack 1{Y{A2}},Rack 2{X{A1,A3},N/A{A4}}");

    auto& second = terms.getTerm (1);
    second.setFilterEnabled (entryIndex (second, "X"), false);
    settle (deviceDisplay);
    EXPECT_EQ (describe (deviceDisplay.getDisplayTree()), "Rack 1{Y{A2}},Rack 2{N/A{A4}}");

    // With every model switched off nothing is left, not the devices ungrouped.
    second.setFilterEnabled (entryIndex (second, "Y"), false);
    second.setFilterEnabled (entryIndex (second, "N/A"), false);
    settle (deviceDisplay);
    EXPECT_EQ (describe (deviceDisplay.getDisplayTree()), "");
}

TEST_F (SortTermsTest, DisplayCopiesAreMarkedOnlineByTheDeviceMap)
{
    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    addDevice (tree, 1, "Live", {});

    juce::ValueTree stale (Browser);
    stale.setProperty (DeviceName, "Gone", nullptr);
    stale.setProperty (MacAddress, mac (9), nullptr);
    stale.setProperty (Online_RO, true, nullptr);
    tree.getRegistryTree().appendChild (stale, nullptr);

    deviceDisplay.rebuildDisplayTree();

    EXPECT_TRUE ((bool) deviceDisplay.findDisplayNode (mac (1))[Online_RO]);
    EXPECT_FALSE ((bool) deviceDisplay.findDisplayNode (mac (9))[Online_RO]);
    EXPECT_FALSE ((bool) stale[Online_RO]);
}

TEST_F (SortTermsTest, SelectedDevicesStaySelectedAcrossRebuilds)
{
    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    addDevice (tree, 1, "One", {});
    addDevice (tree, 2, "Two", {});

    deviceDisplay.findDisplayNode (mac (2)).setProperty (NodeSelected_RO, true, nullptr);
    deviceDisplay.rebuildDisplayTree();

    EXPECT_TRUE ((bool) deviceDisplay.findDisplayNode (mac (2))[NodeSelected_RO]);
    EXPECT_FALSE (deviceDisplay.findDisplayNode (mac (1)).hasProperty (NodeSelected_RO));
    EXPECT_FALSE (tree.findDeviceNode (mac (2)).hasProperty (NodeSelected_RO));
}

//==============================================================================
TEST_F (SortTermsTest, ChangingTermZeroResetsTheLaterTerms)
{
    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    addDevice (tree, 1, "One", { { "Location", "Rack 1" }, { "DeviceModel", "X" }, { "Site", "North" } });

    auto& terms = deviceDisplay.getSortTerms();
    CountingListener listener;
    terms.addListener (&listener);

    terms.getTerm (0).setFilterType ("Location", true);
    terms.getTerm (1).setFilterType ("DeviceModel", true);
    terms.getTerm (2).setFilterType ("Site", true);
    ASSERT_TRUE (terms.getTerm (2).isGrouping());

    terms.getTerm (0).setFilterType ("Site", true);

    EXPECT_EQ (terms.getTerm (0).getFilterType().toString(), "Site");
    EXPECT_EQ (terms.getTerm (1).getFilterType().toString(), "All");
    EXPECT_EQ (terms.getTerm (2).getFilterType().toString(), "All");
    EXPECT_EQ (terms.getTerm (1).getNumEntries(), 0);
    EXPECT_EQ (terms.getTerm (2).getNumEntries(), 0);
    EXPECT_EQ (listener.calls.getLast(), 0);

    // Toggling a value of term 0 resets them as well.
    terms.getTerm (1).setFilterType ("DeviceModel", true);
    terms.getTerm (0).setFilterEnabled (0, false);
    EXPECT_FALSE (terms.getTerm (1).isGrouping());

    terms.removeListener (&listener);
}

TEST_F (SortTermsTest, EditingAGroupedPropertyReenablesItsValuesAndResetsLaterTerms)
{
    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    addDevice (tree, 1, "One", { { "Location", "Rack 1" }, { "DeviceModel", "X" } });
    addDevice (tree, 2, "Two", { { "Location", "Rack 2" }, { "DeviceModel", "Y" } });

    auto& terms = deviceDisplay.getSortTerms();
    auto& first = terms.getTerm (0);
    first.setFilterType ("Location", true);
    first.setFilterEnabled (entryIndex (first, "Rack 2"), false);
    terms.getTerm (1).setFilterType ("DeviceModel", true);
    settle (deviceDisplay);
    EXPECT_EQ (describe (deviceDisplay.getDisplayTree()), "Rack 1{X{One}}");

    // The property editor writes the display node; the registry mirrors and regroups.
    deviceDisplay.findDisplayNode (mac (1)).setProperty ("Location", "Rack 3", nullptr);
    settle (deviceDisplay);

    EXPECT_EQ (entryNames (first).joinIntoString ("|"), "Rack 2|Rack 3");
    EXPECT_FALSE (terms.getTerm (1).isGrouping());
    EXPECT_EQ (describe (deviceDisplay.getDisplayTree()), "Rack 2{Two},Rack 3{One}");
}

TEST_F (SortTermsTest, AvailableTypesFollowTheEarlierTerms)
{
    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    addDevice (tree, 1, "One", { { "Location", "Rack 1" } });

    auto& terms = deviceDisplay.getSortTerms();
    const auto all = terms.getPropertyNames();

    // Only user properties of online devices, in code-point order.
    juce::StringArray names;

    for (auto& n : all)
        names.add (n.toString());

    EXPECT_EQ (names.joinIntoString (" "), "DeviceName IPAddress Location MacAddress");
    EXPECT_EQ (terms.availableTypes (0), all);
    EXPECT_TRUE (terms.availableTypes (1).isEmpty());   // term 0 does not group
    EXPECT_TRUE (terms.availableTypes (2).isEmpty());

    terms.getTerm (0).setFilterType ("Location", true);
    auto second = terms.availableTypes (1);
    EXPECT_FALSE (second.contains ("Location"));
    EXPECT_EQ (second.size(), all.size() - 1);
    EXPECT_TRUE (terms.availableTypes (2).isEmpty());

    EXPECT_EQ (terms.nextTerm (terms.getTerm (0)), &terms.getTerm (1));
    EXPECT_EQ (terms.nextTerm (terms.getTerm (2)), nullptr);
    EXPECT_TRUE (terms.usesType ("Location"));
    EXPECT_FALSE (terms.usesType ("All"));
}

TEST_F (SortTermsTest, NamesOfOfflineDevicesAreNotGroupable)
{
    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);

    juce::ValueTree offline (Browser);
    offline.setProperty (MacAddress, mac (5), nullptr);
    offline.setProperty ("Colour", "Red", nullptr);
    offline.setProperty (Online_RO, false, nullptr);
    tree.getRegistryTree().appendChild (offline, nullptr);

    auto& terms = deviceDisplay.getSortTerms();
    terms.setDeviceTree (tree.getRegistryTree());
    EXPECT_TRUE (terms.getPropertyNames().isEmpty());

    terms.getTerm (0).setFilterType ("Colour", true);   // not groupable: stays "All"
    EXPECT_FALSE (terms.getTerm (0).isGrouping());
}

//==============================================================================
TEST_F (SortTermsTest, TheFileHoldsTheThreeTermsAndReadsBack)
{
    {
        DeviceTree tree (dialogs);
        DeviceDisplay deviceDisplay (tree, dialogs);
        addDevice (tree, 1, "One", { { "Location", "Rack 1" }, { "DeviceModel", "X" } });
        addDevice (tree, 2, "Two", { { "Location", "Rack 2" }, { "DeviceModel", "<none>" } });

        auto& terms = deviceDisplay.getSortTerms();
        terms.getTerm (0).setFilterType ("Location", true);
        terms.getTerm (1).setFilterType ("DeviceModel", true);
        auto& second = terms.getTerm (1);
        second.setFilterEnabled (entryIndex (second, "N/A"), false);
    }

    auto xml = juce::parseXML (sortFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("AllSortTerms"));
    ASSERT_EQ (xml->getNumChildElements(), 3);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (xml->getChildElement (i)->hasTagName ("SortTerm"));
        EXPECT_EQ (xml->getChildElement (i)->getIntAttribute ("Enabled"), i);
    }

    auto* second = xml->getChildElement (1);
    EXPECT_EQ (second->getStringAttribute ("FilterType"), "DeviceModel");
    ASSERT_EQ (second->getNumChildElements(), 2);
    EXPECT_EQ (second->getChildElement (0)->getTagName(), "Filter_0");
    EXPECT_EQ (second->getChildElement (0)->getStringAttribute ("Name"), "X");
    EXPECT_EQ (second->getChildElement (0)->getStringAttribute ("Enabled"), "1");
    EXPECT_EQ (second->getChildElement (1)->getStringAttribute ("Name"), "N/A");
    EXPECT_EQ (second->getChildElement (1)->getStringAttribute ("Enabled"), "0");
    EXPECT_EQ (xml->getChildElement (2)->getStringAttribute ("FilterType"), "All");

    DeviceTree again (dialogs);
    DeviceDisplay againShown (again, dialogs);
    auto& terms = againShown.getSortTerms();
    EXPECT_EQ (terms.getTerm (0).getFilterType().toString(), "Location");
    EXPECT_EQ (entryNames (terms.getTerm (1)).joinIntoString ("|"), "X|N/A(off)");
}

TEST_F (SortTermsTest, ReconcileKeepsFlagsOfSurvivingValuesAndDropsVanishedOnes)
{
    {
        DeviceTree tree (dialogs);
        DeviceDisplay deviceDisplay (tree, dialogs);
        addDevice (tree, 1, "One", { { "Location", "Rack 1" } });
        addDevice (tree, 2, "Two", { { "Location", "Rack 2" } });
        addDevice (tree, 3, "Three", { { "Location", "Old Room" } });

        auto& term = deviceDisplay.getSortTerms().getTerm (0);
        term.setFilterType ("Location", true);
        term.setFilterEnabled (entryIndex (term, "Rack 2"), false);
        term.setFilterEnabled (entryIndex (term, "Old Room"), false);
    }

    // Next run: device 3 moved, a new device appeared.
    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    addDevice (tree, 3, "Three", { { "Location", "New Room" } });
    addDevice (tree, 4, "Four", { { "Location", "Rack 2" } });

    auto& term = deviceDisplay.getSortTerms().getTerm (0);
    auto names = entryNames (term);
    names.sort (false);
    EXPECT_EQ (names.joinIntoString ("|"), "New Room|Rack 1|Rack 2(off)");

    settle (deviceDisplay);
    EXPECT_EQ (describe (deviceDisplay.getDisplayTree()), "New Room{Three},Rack 1{One}");

    // The reconciled terms were written back.
    EXPECT_FALSE (sortFile().loadFileAsString().contains ("Old Room"));
}

TEST_F (SortTermsTest, AVanishedValueDoesNotOverrideTheFlagOfTheNotAvailableGroup)
{
    {
        DeviceTree tree (dialogs);
        DeviceDisplay deviceDisplay (tree, dialogs);
        addDevice (tree, 1, "Placed", { { "Location", "Rack 1" } });
        addDevice (tree, 2, "Unplaced", { { "Location", "<none>" } });
        addDevice (tree, 3, "Moving", { { "Location", "Old Room" } });

        auto& term = deviceDisplay.getSortTerms().getTerm (0);
        term.setFilterType ("Location", true);
        term.setFilterEnabled (entryIndex (term, "Old Room"), false);
    }

    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    addDevice (tree, 3, "Moving", { { "Location", "Rack 1" } });

    auto names = entryNames (deviceDisplay.getSortTerms().getTerm (0));
    names.sort (false);
    EXPECT_EQ (names.joinIntoString ("|"), "N/A|Rack 1");
}

TEST_F (SortTermsTest, UnreadableOrIncompleteFilesGiveUsableTerms)
{
    // clang-format off
    struct Case { const char* name; const char* content; };
    const Case cases[] = {
        { "empty", "" },
        { "not xml", "this is not a sort file" },
        { "truncated", "<?xml version=\"1.0\"?>\n<AllSortTerms><SortTerm Enabled=\"0\" FilterType=\"Loc" },
        { "one term only", "<?xml version=\"1.0\"?>\n<AllSortTerms><SortTerm Enabled=\"0\" FilterType=\"All\"/></AllSortTerms>" },
        { "foreign root", "<?xml version=\"1.0\"?>\n<Devices><W9 MacAddress=\"00-00-00-00-00-01\"/></Devices>" },
    };
    // clang-format on

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        config.programFolder().createDirectory();
        sortFile().replaceWithText (c.content);

        DeviceTree tree (dialogs);
        DeviceDisplay deviceDisplay (tree, dialogs);
        addDevice (tree, 1, "One", { { "Location", "Rack 1" }, { "DeviceModel", "X" } });

        auto& terms = deviceDisplay.getSortTerms();

        for (int i = 0; i < SortTerms::numTerms; ++i)
            EXPECT_FALSE (terms.getTerm (i).isGrouping()) << i;

        // Every term can still group.
        terms.getTerm (0).setFilterType ("Location", true);
        terms.getTerm (1).setFilterType ("DeviceModel", true);
        terms.getTerm (2).setFilterType ("IPAddress", true);
        EXPECT_TRUE (terms.getTerm (2).isGrouping());

        auto xml = juce::parseXML (sortFile());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getNumChildElements(), 3);
    }
}

TEST_F (SortTermsTest, AMissingFileIsWrittenAtOnce)
{
    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    auto xml = juce::parseXML (sortFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("AllSortTerms"));
    EXPECT_EQ (xml->getNumChildElements(), 3);

    for (auto* term : xml->getChildIterator())
        EXPECT_EQ (term->getStringAttribute ("FilterType"), "All");
}

TEST_F (SortTermsTest, DevicesWithAnEmptyValueJoinTheNotAvailableGroup)
{
    using Devices = std::vector<std::pair<const char*, const char*>>;   // DeviceName, Location

    struct Case
    {
        const char* name;
        Devices devices;
        const char* switchedOff;   // an entry the user switches off; nullptr: none
        const char* entries;
        const char* display;
    };

    // clang-format off
    const Case cases[] = {
        { "beside a named value", { { "One", "Studio A" }, { "Blank", "" } }, nullptr,
          "Studio A|N/A", "Studio A{One},N/A{Blank}" },
        { "beside a missing value", { { "Blank", "" }, { "Missing", "<none>" } }, nullptr,
          "N/A", "N/A{Blank,Missing}" },
        { "beside the text N/A", { { "Literal", "N/A" }, { "Blank", "" }, { "Missing", "<none>" } }, nullptr,
          "N/A", "N/A{Literal,Blank,Missing}" },
        { "only empty values", { { "Blank", "" }, { "Blank Too", "" } }, nullptr,
          "N/A", "N/A{Blank,Blank Too}" },
        { "the group the user switches off", { { "One", "Studio A" }, { "Blank", "" } }, "N/A",
          "Studio A|N/A(off)", "Studio A{One}" },
    };
    // clang-format on

    for (auto& c : cases)
    {
        // The last device either is there when the term groups, or comes online afterwards
        // and is filed by the reconciling of the term.
        for (bool lastComesLater : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (lastComesLater ? ", last device added later" : ""));
            zvktest::ScopedConfigFolder caseFolder;
            DeviceTree tree (dialogs);
            DeviceDisplay deviceDisplay (tree, dialogs);
            auto& term = deviceDisplay.getSortTerms().getTerm (0);

            for (size_t i = 0; i < c.devices.size(); ++i)
            {
                if (lastComesLater && i + 1 == c.devices.size())
                    term.setFilterType ("Location", true);

                addDevice (tree, (int) i + 1, c.devices[i].first, { { "Location", c.devices[i].second } });
            }

            if (! lastComesLater)
                term.setFilterType ("Location", true);

            if (c.switchedOff != nullptr)
                term.setFilterEnabled (entryIndex (term, c.switchedOff), false);

            settle (deviceDisplay);

            auto names = entryNames (term);
            EXPECT_EQ (names.joinIntoString ("|"), juce::String (c.entries));
            EXPECT_FALSE (names.contains ("")) << "an entry without a name";
            EXPECT_EQ (describe (deviceDisplay.getDisplayTree()), juce::String (c.display));
        }
    }
}

TEST_F (SortTermsTest, AStoredEntryWithoutANameGivesWayToTheNotAvailableGroup)
{
    config.programFolder().createDirectory();
    sortFile().replaceWithText ("<?xml version=\"1.0\"?>\n<AllSortTerms>"
                                "<SortTerm Enabled=\"0\" FilterType=\"Location\">"
                                "<Filter_0 Enabled=\"1\" Name=\"Studio A\"/><Filter_1 Enabled=\"1\" Name=\"\"/></SortTerm>"
                                "<SortTerm Enabled=\"1\" FilterType=\"All\"/><SortTerm Enabled=\"2\" FilterType=\"All\"/>"
                                "</AllSortTerms>");

    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    addDevice (tree, 1, "One", { { "Location", "Studio A" } });
    addDevice (tree, 2, "Blank", { { "Location", "" } });
    settle (deviceDisplay);

    EXPECT_EQ (entryNames (deviceDisplay.getSortTerms().getTerm (0)).joinIntoString ("|"), "Studio A|N/A");
    EXPECT_EQ (describe (deviceDisplay.getDisplayTree()), "Studio A{One},N/A{Blank}");
}

TEST_F (SortTermsTest, TheSearchShowsOnlyDevicesWhoseNameAddressOrMacHoldsEveryWord)
{
    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    addDevice (tree, 1, "Rack Left", { { "Location", "Gallery" } });
    addDevice (tree, 2, "Rack Right", { { "Location", "Gallery" } });
    addDevice (tree, 3, "Studio A", { { "Location", "Control" } });
    deviceDisplay.getSortTerms().getTerm (0).setFilterType ("Location", true);
    settle (deviceDisplay);
    ASSERT_EQ (describe (deviceDisplay.getDisplayTree()), "Control{Studio A},Gallery{Rack Left,Rack Right}");

    // clang-format off
    struct Case { const char* text; const char* shown; };
    const Case cases[] = {
        { "rack",            "Gallery{Rack Left,Rack Right}" },   // any case; empty groups go
        { "RACK right",      "Gallery{Rack Right}" },             // every word
        { "01-03",           "Control{Studio A}" },               // a piece of the MAC
        { "127.0.0.1",       "Control{Studio A},Gallery{Rack Left,Rack Right}" },   // the address
        { "gallery",         "" },                                // not the location
        { "",                "Control{Studio A},Gallery{Rack Left,Rack Right}" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        deviceDisplay.setSearchText (c.text);
        settle (deviceDisplay);
        EXPECT_EQ (describe (deviceDisplay.getDisplayTree()).toStdString(), std::string (c.shown)) << c.text;
    }

    // A renamed device comes into the search, or goes out of it, without anything typed.
    deviceDisplay.setSearchText ("studio");
    settle (deviceDisplay);
    tree.findDeviceNode (mac (1)).setProperty (DeviceName, "Studio B", nullptr);
    settle (deviceDisplay);
    EXPECT_EQ (describe (deviceDisplay.getDisplayTree()), "Control{Studio A},Gallery{Studio B}");
    tree.findDeviceNode (mac (3)).setProperty (DeviceName, "Spare", nullptr);
    settle (deviceDisplay);
    EXPECT_EQ (describe (deviceDisplay.getDisplayTree()), "Gallery{Studio B}");
}
