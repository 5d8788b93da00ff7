// Files a device whose property list comes from the input, lets the registry save the
// known-device file, and reads the file back: what comes back must be exactly the tree that
// was meant to be stored (the registry tree without the names a file cannot hold), and the
// save must never be refused.
//
// Input: entries of [selector] [name length] [name bytes] [value length] [value bytes].
// The selector picks a prefix for the name, whether the bytes are decoded as a device sends
// them (DeviceText) or taken as code points, and whether the entry is editable.
#include "comms/DeviceText.h"
#include "comms/ZVKDevice.h"
#include "registry/DeviceTree.h"
#include "registry/TreeFiles.h"
#include "registry/UserDialogs.h"

#include <cstdio>
#include <cstdlib>

namespace
{
struct RefusingDialogs : public UserDialogs
{
    // Every box here would be a save the registry refused: that is a finding.
    void showMessage (const juce::String& t, const juce::String& m, const juce::String&) override { fail (t, m); }
    void showWarning (const juce::String& t, const juce::String& m, const juce::String&) override { fail (t, m); }
    void askTwoButtons (const juce::String&, const juce::String&, const juce::String&, const juce::String&,
                        std::function<void (bool)> answer) override { answer (false); }
    void chooseFileToOpen (const juce::String&, const juce::File&, const juce::String&,
                           std::function<void (std::optional<juce::File>)> chosen) override { chosen ({}); }
    void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&,
                           std::function<void (std::optional<juce::File>)> chosen) override { chosen ({}); }

    static void fail (const juce::String& title, const juce::String& message)
    {
        std::fprintf (stderr, "box \"%s\": %s\n", title.toRawUTF8(), message.toRawUTF8());
        std::abort();
    }
};

class InputDevice : public ZVKDevice
{
public:
    InputDevice (const juce::String& type, const juce::String& mac) : typeName (type)
    {
        macAddress = mac;
        ipAddress = "127.0.0.1";
    }

    juce::String getTypeName() const override { return typeName; }
    bool readInformation() override { return true; }
    bool pollStatus() override { return true; }

    void add (const juce::String& name, const juce::String& value, bool editable)
    {
        properties.add (new DeviceProperty { name, value, editable });
    }

private:
    juce::String typeName;
};

const char* const namePrefixes[] = { "", "base64:", "Base64:", "xmlns:", ":", "_", "-", "1", "Device",
                                     "Location", "MacAddress", "x_RO", "xml", "a.b", "base64" };

/** Reads input bytes in order; reads past the end give zeros. */
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t position = 0;

    bool atEnd() const { return position >= size; }
    uint8_t next() { return position < size ? data[position++] : 0; }

    std::vector<uint8_t> bytes (size_t count)
    {
        std::vector<uint8_t> result;

        while (result.size() < count && ! atEnd())
            result.push_back (next());

        return result;
    }
};

/** Any Unicode scalar value but zero: a byte below 0x80 is itself, a higher one takes two more
    bytes to reach the whole range.
*/
juce::String codePointText (const std::vector<uint8_t>& bytes)
{
    juce::String text;

    for (size_t i = 0; i < bytes.size(); ++i)
    {
        auto c = (juce::juce_wchar) bytes[i];

        if (c >= 0x80)
        {
            const auto high = i + 1 < bytes.size() ? bytes[++i] : 0;
            const auto low = i + 1 < bytes.size() ? bytes[++i] : 0;
            c = (((c & 0x7f) << 16) | ((juce::juce_wchar) high << 8) | (juce::juce_wchar) low) % 0x110000;
        }

        if (c == 0 || (c >= 0xd800 && c <= 0xdfff))
            c = '?';

        text += juce::String::charToString (c);
    }

    return text;
}

juce::String textOf (const std::vector<uint8_t>& bytes, bool asDevice)
{
    if (asDevice)
        return DeviceText::decode (bytes.data(), bytes.size());

    return codePointText (bytes);
}

juce::File configFolder;
RefusingDialogs dialogs;
DeviceTree* registry = nullptr;

void removeConfigFolder()
{
    configFolder.deleteRecursively();
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // No packet of this run may leave the machine, and no file may land outside a folder of its own.
    UdpDiscovery::confineToLoopback();
    configFolder = juce::File::createTempFile ("zvk-fuzz-config");
    configFolder.createDirectory();
    ::setenv ("XDG_CONFIG_HOME", configFolder.getFullPathName().toRawUTF8(), 1);
    std::atexit (removeConfigFolder);

    juce::MessageManager::getInstance();

    DeviceTree::Options options;
    options.discoveryPort = 0;
    options.broadcastAddress = "127.0.0.1";
    options.devicePort = 1;

    // Kept for the whole run; the process ends without taking it down.
    registry = new DeviceTree (dialogs, options);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Reader input { data, size };

    registry->resetDevices();

    const auto kind = input.next();
    auto* device = new InputDevice ((kind & 1) != 0 ? "W9" : "Browser", "02-00-00-00-00-01");

    for (int entry = 0; entry < 64 && ! input.atEnd(); ++entry)
    {
        const auto selector = input.next();
        const auto name = input.bytes (input.next() % 48);
        const auto value = input.bytes (input.next());
        const bool asDevice = (selector & 0x10) != 0;

        const auto prefix = juce::String (namePrefixes[(selector & 0x0f) % std::size (namePrefixes)]);
        device->add (prefix + textOf (name, asDevice), textOf (value, asDevice), (selector & 0x20) != 0);
    }

    registry->addDevice (device);

    const auto expected = TreeFiles::withStorableProperties (registry->getRegistryTree());
    juce::ValueTree readBack;

    if (! TreeFiles::loadTreeFromFile (DeviceTree::knownDeviceFile, readBack))
    {
        std::fprintf (stderr, "the saved known-device file does not read back\n");
        std::abort();
    }

    if (! TreeFiles::isSameStoredTree (expected, readBack))
    {
        std::fprintf (stderr, "stored:\n%s\nread back:\n%s\n", expected.toXmlString().toRawUTF8(),
                      readBack.toXmlString().toRawUTF8());
        std::abort();
    }

    return 0;
}
