#include "registry/TreeFiles.h"

#include "registry/AppDataFolder.h"
#include "registry/UserDialogs.h"

#include <cerrno>
#include <mutex>
#include <unordered_map>
#include <fcntl.h>
#include <unistd.h>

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

/** Every byte of text to fd, through short writes and interruptions. */
bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto n = ::write (fd, data, size);

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
            return false;

        data += n;
        size -= (size_t) n;
    }

    return true;
}

/** Makes a finished rename survive a crash of the machine, where the file system allows. */
void syncFolder (const juce::File& folder)
{
    const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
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

bool isStorableNameText (const juce::Identifier& name);

juce::File fileFor (const juce::String& relativePath)
{
    return juce::File (getApplicationDataFolder().getFullPathName() + relativePath);
}

bool isStorableName (const juce::Identifier& name)
{
    // The same few names come by for every node of every save: each is judged once.
    static std::mutex lock;
    static std::unordered_map<juce::String, bool> judged;

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (const auto it = judged.find (name.toString()); it != judged.end())
            return it->second;
    }

    const auto storable = isStorableNameText (name);
    const std::lock_guard<std::mutex> guard (lock);

    if (judged.size() > 4096)   // names a device made up by the thousand
        judged.clear();

    judged[name.toString()] = storable;
    return storable;
}

bool isStorableNameText (const juce::Identifier& name)
{
    const auto text = name.toString();
    return text.isNotEmpty() && juce::Identifier::isValidIdentifier (text) && juce::XmlElement::isValidXmlName (text) && text.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-:") && ! text.substring (0, 1).containsAnyOf ("0123456789-") && ! text.startsWith ("base64:");   // JUCE reads such an attribute as binary data under another name
}

juce::ValueTree treeFromXml (const juce::XmlElement& element)
{
    juce::ValueTree tree (element.getTagName());

    for (int i = 0; i < element.getNumAttributes(); ++i)
        tree.setProperty (element.getAttributeName (i), element.getAttributeValue (i), nullptr);

    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            tree.appendChild (treeFromXml (*child), nullptr);

    return tree;
}

bool isSameStoredTree (const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (a.getType() != b.getType() || a.getNumProperties() != b.getNumProperties() || a.getNumChildren() != b.getNumChildren())
        return false;

    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto name = a.getPropertyName (i);

        if (b.getPropertyName (i) != name || a[name].toString() != b[name].toString())
            return false;
    }

    for (int i = 0; i < a.getNumChildren(); ++i)
        if (! isSameStoredTree (a.getChild (i), b.getChild (i)))
            return false;

    return true;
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
        target = treeFromXml (*xml);
        return true;
    }

    return false;
}

bool replaceFileContent (const juce::File& file, const juce::String& text)
{
    return replaceFileContent (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool replaceFileContent (const juce::File& file, const void* bytes, size_t numBytes)
{
    // JUCE's FileOutputStream drops the result of its last write, so a nearly full disk would
    // give a cut-off temporary file that then replaces the good one. Every step is checked here.
    juce::TemporaryFile temp (file);
    const auto tempPath = temp.getFile().getFullPathName();

    const auto fd = ::open (tempPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

    if (fd < 0)
        return false;

    bool written = writeAll (fd, static_cast<const char*> (bytes), numBytes);

    while (written && ::fsync (fd) != 0)
        written = errno == EINTR;

    written = (::close (fd) == 0) && written;

    if (! written || ! temp.getFile().existsAsFile() || temp.getFile().getSize() != (juce::int64) numBytes)
        return false;   // the temporary file goes with temp

    if (::rename (tempPath.toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
        return false;

    syncFolder (file.getParentDirectory());
    return true;
}

std::unique_ptr<juce::XmlElement> storableXml (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return {};

    auto xml = std::make_unique<juce::XmlElement> (tree.getType());

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);

        if (! isStorableName (name))
            continue;

        const auto& value = tree[name];

        // As ValueTree::createXml writes it: binary data goes under another name.
        if (auto* block = value.getBinaryData())
            xml->setAttribute ("base64:" + name.toString(), block->toBase64Encoding());
        else
            xml->setAttribute (name, value.toString());
    }

    for (const auto& child : tree)
        if (auto childXml = storableXml (child))
            xml->addChildElement (childXml.release());

    return xml;
}

namespace
{
/** True when the reread element holds the same names, texts and children as the stored one,
    and nothing was written under a name that is not its own.
*/
bool readsBackAsItself (const juce::XmlElement& stored, const juce::XmlElement& reread)
{
    if (stored.getTagName() != reread.getTagName() || stored.getNumAttributes() != reread.getNumAttributes() || stored.getNumChildElements() != reread.getNumChildElements())
        return false;

    for (int i = 0; i < stored.getNumAttributes(); ++i)
    {
        const auto& name = stored.getAttributeName (i);

        if (name.startsWith ("base64:") || reread.getAttributeName (i) != name || reread.getAttributeValue (i) != stored.getAttributeValue (i))
            return false;
    }

    for (int i = 0; i < stored.getNumChildElements(); ++i)
        if (! readsBackAsItself (*stored.getChildElement (i), *reread.getChildElement (i)))
            return false;

    return true;
}
}

juce::String verifiedText (const juce::XmlElement& stored)
{
    auto text = stored.toString (fileFormat());

    // The text must read back as the very tree meant to be stored, or the file would lose
    // devices or bring back something else.
    auto reread = parseWholeDocument (text);

    if (reread == nullptr || ! readsBackAsItself (stored, *reread))
        return {};

    return text;
}

bool writeText (const juce::String& relativePath, const juce::String& text)
{
    const auto file = fileFor (relativePath);

    if (! file.create())
        return false;

    return replaceFileContent (file, text);
}

bool saveTreeToFile (const juce::String& relativePath, const juce::ValueTree& tree, UserDialogs& dialogs)
{
    juce::String text;

    if (auto xml = storableXml (tree))
        text = verifiedText (*xml);

    if (text.isEmpty())
    {
        dialogs.showMessage ("ZVK Remote", "Error reading XML Data", "OK");
        return false;
    }

    return writeText (relativePath, text);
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

    return parseWholeDocument (text) == nullptr;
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
