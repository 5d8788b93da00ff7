#include "registry/TreeFiles.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
struct TreeFilesTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;
    zvktest::FakeDialogs dialogs;
    const juce::String path { "/ZVK Remote/Test.xml" };
    juce::File file() const { return config.programFolder().getChildFile ("Test.xml"); }
};
}

TEST_F (TreeFilesTest, RelativePathFollowsTheApplicationDataFolderDirectly)
{
    EXPECT_EQ (TreeFiles::fileFor (path), file());
}

TEST_F (TreeFilesTest, SavedTreeReadsBackWithValuesAsText)
{
    juce::ValueTree tree ("Devices");
    tree.setProperty ("WindowPosition_RO", "1 2 3 4", nullptr);
    juce::ValueTree child ("W9");
    child.setProperty ("Online_RO", true, nullptr);
    child.setProperty ("Count", 42, nullptr);
    child.setProperty ("Text", "a < b & \"c\" > 'd'\tend", nullptr);
    tree.appendChild (child, nullptr);

    ASSERT_TRUE (TreeFiles::saveTreeToFile (path, tree, dialogs));
    EXPECT_TRUE (file().loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    juce::ValueTree loaded;
    ASSERT_TRUE (TreeFiles::loadTreeFromFile (path, loaded));
    EXPECT_EQ (loaded.getType().toString(), "Devices");
    EXPECT_EQ (loaded.getChild (0)["Online_RO"].toString(), "1");
    EXPECT_EQ (loaded.getChild (0)["Count"].toString(), "42");
    EXPECT_EQ (loaded.getChild (0)["Text"].toString(), "a < b & \"c\" > 'd'\tend");
}

TEST_F (TreeFilesTest, FailedLoadsLeaveTheTargetUntouched)
{
    // clang-format off
    struct Case { const char* name; const char* content; bool create; };
    const Case cases[] = {
        { "missing",     "",                           false },
        { "empty",       "",                           true },
        { "not xml",     "this is not xml",            true },
        { "cut short",   "<Devices a=\"1\"><W9 b=",    true },
        { "binary",      "\x01\x02\x03\xff\xfe",       true },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        file().deleteFile();

        if (c.create)
        {
            file().create();
            file().replaceWithText (c.content);
        }

        juce::ValueTree target ("Original");
        target.setProperty ("keep", 1, nullptr);
        EXPECT_FALSE (TreeFiles::loadTreeFromFile (path, target)) << c.name;
        EXPECT_EQ (target.getType().toString(), "Original") << c.name;
        EXPECT_EQ ((int) target["keep"], 1) << c.name;
    }
}

TEST_F (TreeFilesTest, UnconvertibleTreeShowsTheErrorBoxAndWritesNothing)
{
    file().create();
    file().replaceWithText ("<Devices old=\"1\"/>");

    EXPECT_FALSE (TreeFiles::saveTreeToFile (path, juce::ValueTree(), dialogs));
    ASSERT_EQ (dialogs.count ("message"), 1);
    EXPECT_EQ (dialogs.shown[0].title, "ZVK Remote");
    EXPECT_EQ (dialogs.shown[0].message, "Error reading XML Data");
    EXPECT_EQ (dialogs.shown[0].buttons[0], "OK");
    EXPECT_EQ (file().loadFileAsString(), "<Devices old=\"1\"/>");
}

TEST_F (TreeFilesTest, StorableNamesAreThoseThatReadBack)
{
    // clang-format off
    struct Case { const char* name; bool storable; };
    const Case cases[] = {
        { "DeviceName", true },  { "Online_RO", true },   { "IP-Address", true }, { "a:b", true },
        { "Foo Bar", false },    { "x=y", false },        { "a<b", false },       { "a/b", false },
        { "a#b", false },        { "1abc", false },       { "-x", false },        { "a.b", false },
        { "Gr\xc3\xb6\xc3\x9f" "e", false },              { "a\"b", false },      { "", false },
        { "base64:x", false },   { "base64:Location", false },                { "base64", true },
        { "Base64:x", true },    { "xbase64:x", true },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        const auto name = juce::String::fromUTF8 (c.name);

        if (name.isEmpty())
            continue;

        EXPECT_EQ (TreeFiles::isStorableName (juce::Identifier (name)), c.storable) << c.name;

        juce::ValueTree tree ("Devices");
        juce::ValueTree child ("Browser");
        child.setProperty (juce::Identifier (name), "v", nullptr);
        child.setProperty ("after", "kept", nullptr);
        tree.appendChild (child, nullptr);
        tree.appendChild (juce::ValueTree ("W9"), nullptr);

        ASSERT_TRUE (TreeFiles::saveTreeToFile (path, tree, dialogs)) << c.name;
        juce::ValueTree loaded;
        ASSERT_TRUE (TreeFiles::loadTreeFromFile (path, loaded)) << c.name;
        EXPECT_EQ (loaded.getNumChildren(), 2) << c.name;
        EXPECT_EQ (loaded.getChild (0)["after"].toString(), "kept") << c.name;
        EXPECT_EQ (loaded.getChild (0).hasProperty (juce::Identifier (name)), c.storable) << c.name;
    }
}

TEST_F (TreeFilesTest, NamesJuceReadsAsBinaryDataAreNeverStored)
{
    // JUCE reads an attribute "base64:NAME" as binary data under NAME, with a size taken from
    // the value: "-1.x" asks for a block of 2^64 - 1 bytes, and a valid value would pose as
    // the property NAME.
    // clang-format off
    struct Case { const char* name; const char* value; };
    const Case cases[] = {
        { "base64:x",          "-1.x" },
        { "base64:Location",   "2.Hi" },
        { "base64:DeviceName", "3.QUJD" },
        { "base64:",           "0." },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        juce::ValueTree tree ("Devices");
        juce::ValueTree child ("Browser");
        child.setProperty ("DeviceName", "Rack Left", nullptr);
        child.setProperty (juce::Identifier (c.name), c.value, nullptr);
        child.setProperty ("Location", "Rack 1", nullptr);
        tree.appendChild (child, nullptr);

        ASSERT_TRUE (TreeFiles::saveTreeToFile (path, tree, dialogs)) << c.name;
        EXPECT_FALSE (file().loadFileAsString().contains ("base64")) << c.name;

        juce::ValueTree loaded;
        ASSERT_TRUE (TreeFiles::loadTreeFromFile (path, loaded)) << c.name;
        ASSERT_EQ (loaded.getNumChildren(), 1) << c.name;
        EXPECT_EQ (loaded.getChild (0).getNumProperties(), 2) << c.name;
        EXPECT_EQ (loaded.getChild (0)["DeviceName"].toString(), "Rack Left") << c.name;
        EXPECT_EQ (loaded.getChild (0)["Location"].toString(), "Rack 1") << c.name;
    }

    EXPECT_EQ (dialogs.count ("message"), 0);
}

TEST_F (TreeFilesTest, FileWrittenWithABinaryLookingNameStillLoadsAsText)
{
    // An earlier version stored such names; the file must still open, with every value as text.
    // clang-format off
    struct Case { const char* attribute; const char* name; const char* value; };
    const Case cases[] = {
        { "base64:x=\"-1.x\"",               "base64:x",        "-1.x" },
        { "base64:Location=\"2.Hi\"",        "base64:Location", "2.Hi" },
        { "base64:y=\"99999999999.AAAA\"",   "base64:y",        "99999999999.AAAA" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        file().create();
        file().replaceWithText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Devices>"
                                              "<Browser DeviceName=\"Rack Left\" ") +
                                c.attribute + " Location=\"Rack 1\" MacAddress=\"02-00-00-00-00-01\"/></Devices>\n");

        juce::ValueTree loaded;
        ASSERT_TRUE (TreeFiles::loadTreeFromFile (path, loaded)) << c.attribute;
        EXPECT_FALSE (TreeFiles::isUnreadable (file())) << c.attribute;
        ASSERT_EQ (loaded.getNumChildren(), 1) << c.attribute;
        const auto device = loaded.getChild (0);
        EXPECT_EQ (device[juce::Identifier (c.name)].toString(), c.value) << c.attribute;
        EXPECT_EQ (device["Location"].toString(), "Rack 1") << c.attribute;
        EXPECT_EQ (device["MacAddress"].toString(), "02-00-00-00-00-01") << c.attribute;
    }
}

TEST_F (TreeFilesTest, TextThatWouldNotReadBackAsTheStoredTreeIsNotWritten)
{
    file().create();
    file().replaceWithText ("<Devices old=\"1\"/>");

    // JUCE writes binary data under another name: it would come back as something else.
    juce::ValueTree tree ("Devices");
    juce::ValueTree child ("Browser");
    child.setProperty ("Blob", juce::var (juce::MemoryBlock ("abc", 3)), nullptr);
    tree.appendChild (child, nullptr);

    EXPECT_FALSE (TreeFiles::saveTreeToFile (path, tree, dialogs));
    EXPECT_EQ (dialogs.count ("message"), 1);
    EXPECT_EQ (file().loadFileAsString(), "<Devices old=\"1\"/>");
}

TEST_F (TreeFilesTest, ClearFileCreatesAnEmptyFile)
{
    ASSERT_TRUE (TreeFiles::clearFile (path));
    EXPECT_TRUE (file().existsAsFile());
    EXPECT_EQ (file().getSize(), 0);

    file().replaceWithText ("<Devices/>");
    ASSERT_TRUE (TreeFiles::clearFile (path));
    EXPECT_EQ (file().getSize(), 0);
}

TEST_F (TreeFilesTest, MoveAsideKeepsEveryUnreadableCopy)
{
    file().create();
    file().replaceWithText ("first");
    const auto a = TreeFiles::moveAside (file());
    file().replaceWithText ("second");
    const auto b = TreeFiles::moveAside (file());

    ASSERT_TRUE (a.existsAsFile());
    ASSERT_TRUE (b.existsAsFile());
    EXPECT_NE (a, b);
    EXPECT_EQ (a.loadFileAsString(), "first");
    EXPECT_EQ (b.loadFileAsString(), "second");
    EXPECT_FALSE (file().exists());
}
