#pragma once

#include "base/JuceCore.h"

class UserDialogs;

/** The registry's file helpers. Each takes a path relative to the application-data folder
    ("/ZVK Remote/ZVKRemote.xml"): the file is that folder's full path followed directly by
    the text.
*/
namespace TreeFiles
{
/** The file a relative path names. */
juce::File fileFor (const juce::String& relativePath);

/** Reads the file as an XML document into target. Returns false, leaving target untouched,
        when the file is missing, empty, not XML or not a valid tree.
    */
bool loadTreeFromFile (const juce::String& relativePath, juce::ValueTree& target);

/** Writes tree as an XML document, through a temporary file that then replaces the target.

        Properties whose names cannot be written as XML attribute names are left out of the
        file (they would make the whole document unreadable), and the text is parsed back and
        compared before it replaces the old file. When the tree cannot be converted, the
        "Error reading XML Data" box is shown and nothing is written.
    */
bool saveTreeToFile (const juce::String& relativePath, const juce::ValueTree& tree, UserDialogs& dialogs);

/** The tree as the XML element its file holds: properties whose names cannot be stored are
        left out. Cheaper than a storable copy: no tree is built.
    */
std::unique_ptr<juce::XmlElement> storableXml (const juce::ValueTree& tree);

/** The document text of an element made by storableXml, or an empty text when it would not
        read back as that very tree (binary data, which JUCE writes under another name, or
        anything that does not survive a parse). Touches no tree: callable on any thread.
    */
juce::String verifiedText (const juce::XmlElement& stored);

/** Writes a verified document text to the file of a relative path (created when missing),
        as replaceFileContent does. Callable on any thread.
    */
bool writeText (const juce::String& relativePath, const juce::String& text);

/** Creates the file if missing and empties it. */
bool clearFile (const juce::String& relativePath);

/** True when the file exists, holds something, and is not an XML document that reads
        back as a tree: such a file must not be overwritten by the next save.
    */
bool isUnreadable (const juce::File& file);

/** Renames an unreadable file to "<name>.unreadable-<yyyymmdd-hhmmss>" beside it, so the
        next save cannot destroy it. Returns the new file, or an invalid File on failure.
    */
juce::File moveAside (const juce::File& file);

/** A copy of tree without the properties whose names are not valid XML attribute names. */
juce::ValueTree withStorableProperties (const juce::ValueTree& tree);

/** True for a property name that JUCE can write as an XML attribute and read back as
        itself (a name beginning "base64:" would come back as binary data under another name).
    */
bool isStorableName (const juce::Identifier& name);

/** The tree an XML element stands for: element name = type, attributes = properties,
        every value taken as the text it is (no attribute is decoded as binary data).
    */
juce::ValueTree treeFromXml (const juce::XmlElement& element);

/** True when both trees have the same types, the same property names in the same order
        with the same texts, and the same children: a stored tree and what its file reads back as.
    */
bool isSameStoredTree (const juce::ValueTree& a, const juce::ValueTree& b);

/** Writes text to file through a temporary file, checking that every byte was written and
        synced before the rename; the old content stays whole when anything fails.
    */
bool replaceFileContent (const juce::File& file, const juce::String& text);

/** The same with bytes rather than text. */
bool replaceFileContent (const juce::File& file, const void* bytes, size_t numBytes);
}
