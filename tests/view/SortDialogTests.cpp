#include "registry/DeviceTree.h"
#include "view/DeviceDisplay.h"
#include "support/FakeDevice.h"
#include "support/TestHelpers.h"
#include "view/SortDialog.h"
#include "view/SortTermControls.h"
#include "base/SplitCamelCase.h"
#include "view/ViewTestHelpers.h"

#include <gtest/gtest.h>

using namespace DeviceIds;

namespace
{
struct SortDialogTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;
    zvktest::FakeDialogs dialogs;
    std::unique_ptr<DeviceTree> registry;
    std::unique_ptr<DeviceDisplay> deviceDisplay;

    void SetUp() override
    {
        registry = std::make_unique<DeviceTree> (dialogs);
        deviceDisplay = std::make_unique<DeviceDisplay> (*registry, dialogs);
    }

    void TearDown() override
    {
        deviceDisplay.reset();
        registry.reset();
    }

    SortTerms& terms() { return deviceDisplay->getSortTerms(); }

    /** A browser device online with the given name and location. */
    void addBrowser (int n, const juce::String& location, bool withBlankProperty = false)
    {
        auto* d = new zvktest::FakeDevice ("Browser", juce::String::formatted ("00-00-00-00-02-%02X", n));
        d->setProperty ("Location", location);

        if (withBlankProperty)
            d->add ("Rack Unit", "U" + juce::String (n), false);

        registry->addDevice (d);
    }

    /** Term 0 grouping two browsers by Location, "Rack 2" switched off. */
    SortTerm& twoRacksWithTheSecondOff()
    {
        addBrowser (1, "Rack 1");
        addBrowser (2, "Rack 2");
        auto& term = terms().getTerm (0);
        term.setFilterType ("Location", true);
        term.setFilterEnabled (1, false);
        return term;
    }

    static juce::StringArray comboItems (juce::ComboBox& box)
    {
        juce::StringArray items;

        for (int i = 0; i < box.getNumItems(); ++i)
            items.add (box.getItemText (i));

        return items;
    }
};
}

//==============================================================================
TEST_F (SortDialogTest, ShowsTheTermsChoicesAndSizesItselfByTheValues)
{
    addBrowser (1, "Rack 1");
    addBrowser (2, "Rack 2");
    terms().getTerm (0).setFilterType ("Location", true);

    SortDialog dialog;
    EXPECT_EQ (dialog.getName(), "sort");
    dialog.setBounds (0, 0, 160, 130);
    dialog.showTerm (terms().getTerm (0));

    EXPECT_EQ (comboItems (dialog.getComboBox()).joinIntoString ("|"), "All|Device Name|IP Address|Location|Mac Address");
    EXPECT_EQ (dialog.getComboBox().getText(), "Location");
    EXPECT_TRUE (dialog.getComboBox().isEnabled());
    EXPECT_EQ (dialog.getWidth(), 130);
    EXPECT_EQ (dialog.getHeight(), 20 * 2 + 19 + 4 + 22);
    EXPECT_EQ (dialog.getComboBox().getBounds(), juce::Rectangle<int> (0, 2, 130, 19));
    EXPECT_TRUE (dialog.getAllButton().isVisible());
    EXPECT_TRUE (dialog.getNoneButton().isVisible());
    EXPECT_EQ (dialog.getAllButton().getY(), 24);
    EXPECT_EQ (dialog.getFilterList().getBounds(), juce::Rectangle<int> (0, 45, 130, dialog.getHeight() - 45));

    // Term 1 may choose among the names term 0 does not use.
    dialog.showTerm (terms().getTerm (1));
    EXPECT_EQ (comboItems (dialog.getComboBox()).joinIntoString ("|"), "All|Device Name|IP Address|Mac Address");
    EXPECT_EQ (dialog.getComboBox().getText(), "All");
    EXPECT_EQ (dialog.getHeight(), 19 + 4);
    EXPECT_FALSE (dialog.getAllButton().isVisible());   // no values, nothing to switch
}

TEST_F (SortDialogTest, ATermWithoutChoiceOffersOnlyAll)
{
    addBrowser (1, "Rack 1");

    SortDialog dialog;
    dialog.showTerm (terms().getTerm (1));   // term 0 does not group

    EXPECT_EQ (comboItems (dialog.getComboBox()).joinIntoString ("|"), "All");
    EXPECT_FALSE (dialog.getComboBox().isEnabled());
}

TEST_F (SortDialogTest, ChoosingAPropertyGroupsTheTermAndShowsItsValues)
{
    addBrowser (1, "Rack 1");
    addBrowser (2, "Rack 2", true);

    SortDialog dialog;
    dialog.showTerm (terms().getTerm (0));
    auto& box = dialog.getComboBox();

    const auto locationId = box.getItemId (comboItems (box).indexOf ("Location"));
    box.setSelectedId (locationId, juce::sendNotificationSync);

    EXPECT_EQ (terms().getTerm (0).getFilterType().toString(), "Location");
    EXPECT_EQ (dialog.getFilterList().getNumRows(), 2);
    EXPECT_EQ (dialog.getHeight(), 20 * 2 + 45);

    // A property whose name holds a blank is chosen by its item, not by its text.
    const auto blankId = box.getItemId (comboItems (box).indexOf ("Rack Unit"));
    ASSERT_GT (blankId, 0);
    box.setSelectedId (blankId, juce::sendNotificationSync);
    EXPECT_EQ (terms().getTerm (0).getFilterType().toString(), "Rack Unit");

    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (terms().getTerm (0).isGrouping());
    EXPECT_EQ (dialog.getFilterList().getNumRows(), 0);
}

TEST_F (SortDialogTest, TogglingARowSwitchesItsValue)
{
    auto& term = twoRacksWithTheSecondOff();

    SortDialog dialog;
    dialog.showTerm (term);
    auto& list = dialog.getFilterList();

    // Shown selected exactly where enabled, without writing anything back.
    EXPECT_TRUE (list.isRowSelected (0));
    EXPECT_FALSE (list.isRowSelected (1));

    list.flipRowSelection (0);
    EXPECT_FALSE ((bool) term.getEntry (0)[Enabled]);
    list.flipRowSelection (1);
    EXPECT_TRUE ((bool) term.getEntry (1)[Enabled]);
}

TEST_F (SortDialogTest, RowsCarryATickOrACross)
{
    auto& term = twoRacksWithTheSecondOff();

    SortDialog dialog;
    dialog.setBounds (0, 0, 160, 130);
    dialog.showTerm (term);
    auto& list = dialog.getFilterList();

    // As the list box paints them: each row in its own clipped area.
    juce::Image image (juce::Image::ARGB, 130, 40, true);
    {
        juce::Graphics g (image);

        for (int row = 0; row < 2; ++row)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (0, row * 20, 130, 20);
            g.setOrigin (0, row * 20);
            list.paintListBoxItem (row, g, 130, 20, row == 0);
        }
    }
    zvktest::savePng (image, "sort_filter_rows");

    EXPECT_EQ (image.getPixelAt (100, 2), juce::Colour (0xffffffff));   // selected: white
    EXPECT_EQ (image.getPixelAt (100, 22), juce::Colour (0xfff3f3f3));   // not selected
    EXPECT_EQ (image.getPixelAt (100, 19), juce::Colour (0xffd3d3d3));   // bottom line
    EXPECT_GE (zvktest::firstColumnWith (image, juce::Colours::black, { 5, 3, 12, 14 }, 80), 0);   // tick
    EXPECT_GE (zvktest::firstColumnWith (image, juce::Colour (0xff808080), { 5, 23, 12, 14 }, 30), 0);   // cross
    EXPECT_GE (zvktest::firstColumnWith (image, juce::Colours::black, { 24, 0, 80, 20 }, 80), 24);   // the name

    auto whole = dialog.createComponentSnapshot (dialog.getLocalBounds());
    zvktest::savePng (whole, "sort_dialog");
}

TEST_F (SortDialogTest, AnyKeyClosesTheDialog)
{
    addBrowser (1, "Rack 1");
    juce::Component content;
    content.setSize (800, 32);
    SortTermControls controls (content, terms());

    controls.openDialog (0, controls.getLabel (0));
    auto& dialog = controls.getDialog();
    ASSERT_TRUE (dialog.isOnDesktop());
    EXPECT_TRUE (dialog.isCurrentlyModal());
    EXPECT_EQ (dialog.getWidth(), 130);

    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress ('x')));
    EXPECT_FALSE (dialog.isOnDesktop());
    EXPECT_FALSE (dialog.isCurrentlyModal());

    controls.openDialog (0, controls.getArrow (0));
    dialog.inputAttemptWhenModal();
    EXPECT_FALSE (dialog.isOnDesktop());
}

//==============================================================================
TEST_F (SortDialogTest, ControlsShowWhatEachTermGroupsBy)
{
    juce::Component content;
    content.setSize (1000, 32);
    SortTermControls controls (content, terms());

    auto texts = [&] {
        juce::StringArray t;

        for (int i = 0; i < 3; ++i)
            t.add (controls.getLabel (i).getText() + (controls.getArrow (i).isVisible() ? "+" : ""));

        return t.joinIntoString ("|");
    };

    // No online device: nothing to choose, no dialog.
    EXPECT_EQ (texts(), "N/A|N/A|N/A");
    controls.openDialog (0, controls.getLabel (0));
    EXPECT_FALSE (controls.getDialog().isOnDesktop());

    addBrowser (1, "Rack 1");
    EXPECT_EQ (texts(), "All+|N/A|N/A");

    terms().getTerm (0).setFilterType ("Location", true);
    EXPECT_EQ (texts(), "Location+|All+|N/A");

    terms().getTerm (1).setFilterType (IPAddress, true);
    EXPECT_EQ (texts(), "Location+|IP Address+|All+");

    EXPECT_EQ (controls.getLabel (0).getName(), "0");
    EXPECT_EQ (controls.getArrow (2).getName(), "2");
    EXPECT_EQ (controls.getLabel (1).findColour (juce::Label::backgroundColourId), juce::Colour (0x33000000));
    EXPECT_EQ (controls.getLabel (0).getParentComponent(), &content);
}

TEST_F (SortDialogTest, ControlsKeepFourHundredPixelsFromTheRightButNeverCoverTheButtons)
{
    juce::Component content;
    SortTermControls controls (content, terms());

    controls.layOut (1000);
    EXPECT_EQ (controls.getLabel (0).getBounds(), juce::Rectangle<int> (600, 6, 130, 20));
    EXPECT_EQ (controls.getLabel (2).getBounds(), juce::Rectangle<int> (868, 6, 130, 20));
    EXPECT_EQ (controls.getArrow (1).getBounds(), juce::Rectangle<int> (848, 14, 11, 8));

    controls.layOut (500);
    EXPECT_EQ (controls.getLabel (0).getX(), 226);   // right of the Inventory button
}

//==============================================================================
TEST_F (SortDialogTest, AnOpenDialogFollowsItsTermWhenTheTermChanges)
{
    struct Case
    {
        const char* name;
        int termShown;
        std::function<void (SortDialogTest&)> change;
        const char* clickedValue;   // the row flipped afterwards; nullptr: none
    };

    // clang-format off
    const Case cases[] = {
        { "a device comes online with a new value", 0,
          [] (SortDialogTest& t) { t.addBrowser (3, "Rack 0"); }, "Rack 2" },
        { "a device with a new property comes online", 0,
          [] (SortDialogTest& t) { t.addBrowser (3, "Rack 3", true); }, "Rack 1" },
        { "the grouped property of a device is edited", 0,
          [] (SortDialogTest& t)
          {
              t.deviceDisplay->findDisplayNode ("00-00-00-00-02-01").setProperty ("Location", "Rack 9", nullptr);
          }, "Rack 2" },
        { "an earlier term changes", 1,
          [] (SortDialogTest& t) { t.terms().getTerm (0).setFilterType (IPAddress, true); }, nullptr },
    };
    // clang-format on

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        deviceDisplay.reset();
        registry.reset();
        zvktest::ScopedConfigFolder caseFolder;   // every case starts without files
        registry = std::make_unique<DeviceTree> (dialogs);
        deviceDisplay = std::make_unique<DeviceDisplay> (*registry, dialogs);

        twoRacksWithTheSecondOff();
        terms().getTerm (1).setFilterType (DeviceName, true);
        terms().getTerm (1).setFilterEnabled (0, false);

        // The dialog goes before the registry that owns its terms.
        [&] {
            SortDialog dialog;
            dialog.setBounds (0, 0, 160, 130);
            auto& term = terms().getTerm (c.termShown);
            dialog.showTerm (term);
            auto& list = dialog.getFilterList();

            c.change (*this);
            zvktest::pumpFor (30);

            auto termState = [&] {
                juce::StringArray s;

                for (int i = 0; i < term.getNumEntries(); ++i)
                    s.add (term.getEntry (i)[Name].toString() + ((bool) term.getEntry (i)[Enabled] ? "" : "(off)"));

                return s;
            };

            auto listState = [&] {
                juce::StringArray s;

                for (int i = 0; i < term.getNumEntries(); ++i)
                    s.add (term.getEntry (i)[Name].toString() + (list.isRowSelected (i) ? "" : "(off)"));

                return s;
            };

            juce::StringArray expectedCombo { "All" };

            for (auto& name : terms().availableTypes (c.termShown))
                expectedCombo.add (splitCamelCase (name.toString()));

            EXPECT_EQ (listState().joinIntoString ("|"), termState().joinIntoString ("|"));
            EXPECT_EQ (comboItems (dialog.getComboBox()).joinIntoString ("|"), expectedCombo.joinIntoString ("|"));
            EXPECT_EQ (dialog.getComboBox().getText(), term.isGrouping() ? splitCamelCase (term.getFilterType().toString()) : juce::String ("All"));
            EXPECT_EQ (dialog.getHeight(), 20 * term.getNumEntries() + (term.getNumEntries() > 0 ? 45 : 23));

            zvktest::savePng (dialog.createComponentSnapshot (dialog.getLocalBounds()),
                              "sort_dialog_after_change_" + juce::String (&c - cases));

            if (c.clickedValue != nullptr)
            {
                // The click switches the value it shows, and nothing else.
                auto expected = termState();
                const auto row = expected.indexOf (c.clickedValue) >= 0 ? expected.indexOf (c.clickedValue)
                                                                        : expected.indexOf (juce::String (c.clickedValue) + "(off)");
                ASSERT_GE (row, 0);
                expected.set (row, expected[row].endsWith ("(off)") ? expected[row].dropLastCharacters (5) : expected[row] + "(off)");

                list.flipRowSelection (row);
                EXPECT_EQ (termState().joinIntoString ("|"), expected.joinIntoString ("|"));
                EXPECT_EQ (listState().joinIntoString ("|"), expected.joinIntoString ("|"));
            }
        }();

        deviceDisplay.reset();
        registry.reset();
    }
}

TEST_F (SortDialogTest, ADeviceWithAnEmptyValueIsListedUnderNotAvailable)
{
    addBrowser (1, "Rack 1");
    addBrowser (2, "");
    auto& term = terms().getTerm (0);
    term.setFilterType ("Location", true);

    SortDialog dialog;
    dialog.setBounds (0, 0, 160, 130);
    dialog.showTerm (term);
    auto& list = dialog.getFilterList();

    ASSERT_EQ (list.getNumRows(), 2);
    EXPECT_EQ (term.getEntry (1)[Name].toString(), "N/A");
    EXPECT_TRUE (list.isRowSelected (1));

    // Every row names its value: the text starts right of the tick in each row.
    auto image = dialog.createComponentSnapshot (dialog.getLocalBounds());
    zvktest::savePng (image, "sort_dialog_empty_value");

    for (int row = 0; row < 2; ++row)
        EXPECT_GE (zvktest::firstColumnWith (image, juce::Colours::black, { 24, 45 + row * 20 + 3, 100, 14 }, 80), 24) << row;
}

//==============================================================================
TEST_F (SortDialogTest, AListOfManyValuesScrollsWithinTheHeightAllowedInNaturalOrder)
{
    for (int n = 48; n >= 1; --n)
        addBrowser (n, "Mon " + juce::String (n));

    auto& term = terms().getTerm (0);
    term.setFilterType ("Location", true);

    SortDialog dialog;
    dialog.setMaximumHeight (300);
    dialog.showTerm (term);
    auto& list = dialog.getFilterList();

    EXPECT_EQ (dialog.getHeight(), 300);
    EXPECT_EQ (list.getNumRows(), 48);
    EXPECT_TRUE (list.getViewport()->canScrollVertically());

    juce::StringArray firstRows;

    for (int i = 0; i < 12; ++i)
        firstRows.add (term.getEntry (i)[Name].toString());

    EXPECT_EQ (firstRows.joinIntoString ("|"), "Mon 1|Mon 2|Mon 3|Mon 4|Mon 5|Mon 6|Mon 7|Mon 8|Mon 9|Mon 10|Mon 11|Mon 12");
    EXPECT_EQ (term.getEntry (47)[Name].toString(), "Mon 48");

    // Without room the dialog still shows a few rows rather than none.
    dialog.setMaximumHeight (10);
    dialog.showTerm (term);
    EXPECT_EQ (dialog.getHeight(), 45 + 4 * 20);

    // With room it is as tall as its rows.
    dialog.setMaximumHeight (5000);
    dialog.showTerm (term);
    EXPECT_EQ (dialog.getHeight(), 45 + 48 * 20);

    dialog.setMaximumHeight (300);
    dialog.showTerm (term);
    zvktest::savePng (dialog.createComponentSnapshot (dialog.getLocalBounds()), "sort_dialog_48_values");
}

TEST_F (SortDialogTest, LongValuesWidenTheDialogUpToALimitAndShowWholeInTheTooltip)
{
    const juce::String medium ("Studio B, rack 4 left");
    const juce::String huge ("Outside broadcast truck 2, second equipment bay, rack 14 top shelf");
    addBrowser (1, "Rack 1");
    addBrowser (2, medium);

    auto& term = terms().getTerm (0);
    term.setFilterType ("Location", true);

    SortDialog dialog;
    dialog.showTerm (term);
    auto& list = dialog.getFilterList();

    // Wide enough for the whole of the longer value, with nothing cut.
    EXPECT_GT (dialog.getWidth(), SortDialog::minWidth);
    EXPECT_LT (dialog.getWidth(), SortDialog::maxWidth);
    EXPECT_GE (list.getVisibleRowWidth(), SortDialog::FilterList::widthNeededFor (medium));

    for (int row = 0; row < list.getNumRows(); ++row)
        EXPECT_EQ (list.getTooltipForRow (row), "") << row;

    addBrowser (3, huge);
    term.setFilterType ("Location", true);
    dialog.showTerm (term);

    EXPECT_EQ (dialog.getWidth(), SortDialog::maxWidth);
    int hugeRow = -1;

    for (int row = 0; row < list.getNumRows(); ++row)
        if (term.getEntry (row)[Name].toString() == huge)
            hugeRow = row;

    ASSERT_GE (hugeRow, 0);
    EXPECT_EQ (list.getTooltipForRow (hugeRow), huge);
    EXPECT_EQ (list.getTooltipForRow (hugeRow == 0 ? 1 : 0), "");
    zvktest::savePng (dialog.createComponentSnapshot (dialog.getLocalBounds()), "sort_dialog_long_values");
}

TEST_F (SortDialogTest, AllAndNoneSwitchEveryValueOfTheTerm)
{
    auto& term = twoRacksWithTheSecondOff();
    addBrowser (3, "Rack 3");
    term.setFilterType ("Location", true);
    term.setFilterEnabled (1, false);

    SortDialog dialog;
    dialog.showTerm (term);
    auto& list = dialog.getFilterList();

    auto enabled = [&] {
        juce::String s;

        for (int i = 0; i < term.getNumEntries(); ++i)
            s << ((bool) term.getEntry (i)[Enabled] ? "1" : "0") << (list.isRowSelected (i) ? "1" : "0") << " ";

        return s.trim();
    };

    EXPECT_EQ (enabled(), "11 00 11");

    dialog.getNoneButton().triggerClick();
    zvktest::pumpFor (30);
    EXPECT_EQ (enabled(), "00 00 00");

    dialog.getAllButton().triggerClick();
    zvktest::pumpFor (30);
    EXPECT_EQ (enabled(), "11 11 11");
}

TEST_F (SortDialogTest, EveryBoxSaysWhatItDoes)
{
    addBrowser (1, "Rack 1");
    juce::Component content;
    content.setSize (1000, 32);
    SortTermControls controls (content, terms());

    juce::StringArray tips;

    for (int i = 0; i < SortTerms::numTerms; ++i)
    {
        tips.addIfNotAlreadyThere (controls.getLabel (i).getTooltip());
        EXPECT_EQ (controls.getArrow (i).getTooltip(), controls.getLabel (i).getTooltip()) << i;
    }

    // Three different explanations, none empty.
    EXPECT_EQ (tips.size(), 3);

    for (auto& tip : tips)
        EXPECT_TRUE (tip.containsIgnoreCase ("group")) << tip;

    SortDialog dialog;
    EXPECT_TRUE (dialog.getComboBox().getTooltip().isNotEmpty());
    EXPECT_TRUE (dialog.getAllButton().getTooltip().isNotEmpty());
    EXPECT_TRUE (dialog.getNoneButton().getTooltip().isNotEmpty());
}

TEST_F (SortDialogTest, AnOpenedDialogFitsOnTheScreen)
{
    for (int n = 1; n <= 48; ++n)
        addBrowser (n, "Mon " + juce::String (n));

    terms().getTerm (0).setFilterType ("Location", true);

    juce::Component content;
    content.setSize (1000, 32);
    content.addToDesktop (0);
    content.setTopLeftPosition (40, 600);   // the lower half: 48 rows would run off the screen
    SortTermControls controls (content, terms());
    controls.layOut (1000);

    controls.openDialog (0, controls.getLabel (0));
    auto& dialog = controls.getDialog();
    ASSERT_TRUE (dialog.isOnDesktop());

    const auto screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (dialog.getScreenBounds())->userArea;
    EXPECT_TRUE (screen.contains (dialog.getScreenBounds())) << dialog.getScreenBounds().toString() << " on " << screen.toString();
    EXPECT_LT (dialog.getHeight(), 45 + 48 * 20);
    controls.dismissDialog();
}
