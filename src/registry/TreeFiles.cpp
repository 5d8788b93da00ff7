#include "registry/TreeFiles.h"

#include "registry/AppDataFolder.h"
#include "registry/UserDialogs.h"

namespace TreeFiles
{
namespace
{
    juce::XmlElement::TextFormat fileFormat()
    {
        juce::XmlElement::TextFormat format;
        format.newLineChars = "\n";
        return format;
    }

    std::unique_ptr<juce::XmlElement> parseWholeDocument (const juce::String& text)
    {
        juce::XmlDocument doc (text);
        return doc.getDocumentElement();
    }

    void stripUnstorable (juce::ValueTree& tree)
    {
        for (int i = tree.getNumProperties(); --i >= 0;)
        {
            const auto name = tree.getPropertyName (i);

            if (! isStorableName (name))
                tree.removeProperty (name, nullptr);
        }

        for (auto child : tree)
            stripUnstorable (child);
    }
}

juce::File fileFor (const juce::String& relativePath)
{
    return juce::File (getApplicationDataFolder().getFullPathName() + relativePath);
}

bool isStorableName (const juce::Identifier& name)
{
    const auto text = name.toString();
    return text.isNotEmpty()
        && juce::Identifier::isValidIdentifier (text)
        && juce::XmlElement::isValidXmlName (text)
        && text.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-:")
        && ! text.substring (0, 1).containsAnyOf ("0123456789-");
}

juce::ValueTree withStorableProperties (const juce::ValueTree& tree)
{
    auto copy = tree.createCopy();
    stripUnstorable (copy);
    return copy;
}

bool loadTreeFromFile (const juce::String& relativePath, juce::ValueTree& target)
{
    const auto file = fileFor (relativePath);

    if (! file.existsAsFile())
        return false;

    const auto text = file.loadFileAsString();

    if (text.isEmpty())
        return false;

    if (auto xml = parseWholeDocument (text))
    {
        auto tree = juce::ValueTree::fromXml (*xml);

        if (tree.isValid())
        {
            target = tree;
            return true;
        }
    }

    return false;
}

bool replaceFileContent (const juce::File& file, const juce::String& text)
{
    juce::TemporaryFile temp (file);

    {
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk())
            return false;

        if (! out.writeText (text, false, false, nullptr))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

bool saveTreeToFile (const juce::String& relativePath, const juce::ValueTree& tree, UserDialogs& dialogs)
{
    juce::String text;

    if (auto xml = withStorableProperties (tree).createXml())
    {
        text = xml->toString (fileFormat());

        // The text must read back as the very tree it came from, or the file would lose devices.
        auto reread = parseWholeDocument (text);

        if (reread == nullptr || ! juce::ValueTree::fromXml (*reread).isEquivalentTo (juce::ValueTree::fromXml (*xml)))
            text = {};
    }

    if (text.isEmpty())
    {
        dialogs.showMessage ("ZVK Remote", "Error reading XML Data", "OK");
        return false;
    }

    const auto file = fileFor (relativePath);

    if (! file.create())
        return false;

    return replaceFileContent (file, text);
}

bool clearFile (const juce::String& relativePath)
{
    const auto file = fileFor (relativePath);

    if (! file.create())
        return false;

    return replaceFileContent (file, {});
}

bool isUnreadable (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() == 0)
        return false;

    const auto text = file.loadFileAsString();

    if (text.isEmpty())
        return true;   // not empty on disk, yet no text: unreadable bytes

    if (auto xml = parseWholeDocument (text))
        return ! juce::ValueTree::fromXml (*xml).isValid();

    return true;
}

juce::File moveAside (const juce::File& file)
{
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    auto target = file.getSiblingFile (file.getFileName() + ".unreadable-" + stamp);

    for (int n = 2; target.exists() && n < 1000; ++n)
        target = file.getSiblingFile (file.getFileName() + ".unreadable-" + stamp + "-" + juce::String (n));

    if (target.exists() || ! file.moveFileTo (target))
        return {};

    return target;
}
}
