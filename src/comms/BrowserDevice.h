#pragma once

#include "comms/LockedValueSource.h"
#include "comms/ZVKDevice.h"

#include <string>

/** A device with its own web page and its own property list: every model but the W9. */
class BrowserDevice : public ZVKDevice
{
public:
    BrowserDevice();
    ~BrowserDevice() override;

    juce::String getTypeName() const override { return "Browser"; }

    /** Sends the value to the device (command 0x2E) and, when that worked, keeps it locally.
        A value longer than one frame carries (50 bytes) is refused without sending anything.
    */
    bool setProperty (const juce::String& name, const juce::String& value) override;

    juce::String whyRefused (const juce::String& name, const juce::String& value) const override;

    /** Answers whether the device still reads its status. */
    bool pollStatus() override;

    //==============================================================================
    static constexpr int propertyTextBytes = 32;
    static constexpr int configurationLineBytes = 50;
    static constexpr int flashPieceBytes = 32;

    /** Command 0x2A. */
    bool readPropertyCount (int& count);

    /** Command 0x2F: name and editable flag of one property. */
    bool readPropertyDescriptor (int index, juce::String& propertyName, bool& editable);

    /** Command 0x2C: the value text of one property. */
    bool readPropertyValue (int index, juce::String& value);

    /** Command 0x2E; refused (false, nothing sent) for a value of more than 50 bytes. */
    bool writePropertyValue (int index, const juce::String& value);

    /** Command 0x36: first selects the first line rather than the next one. line gets the
        reply's bytes up to the first zero byte (at most 50), exactly as the device sent them,
        its own line end included if it has one; more tells whether further lines follow.
    */
    bool readConfigurationLine (bool first, std::string& line, bool& more);

    /** Command 0x35: the bytes of one line as they should arrive (the caller adds its line
        feed); refused (false, nothing sent) for more than 50 bytes.
    */
    bool writeConfigurationLine (const std::string& line);

    /** Command 0x38: the four words of the device's flash information. */
    bool readFlashInformation (juce::uint32 (&words)[4]);

    /** Command 0x83: sets the address of the next flash read or write; waits for the answer. */
    bool setFlashAddress (juce::uint32 address);

    /** Command 0x84: programs 1 to 32 bytes at the flash address; waits for the answer. */
    bool writeFlashData (const juce::uint8* bytes, int numBytes);

    /** Command 0x85: reads 1 to 32 bytes from the flash address into output. */
    bool readFlashData (juce::uint8* output, int numBytes);

    //==============================================================================
    /** Percent done of a running firmware update, watched by the update thread. The update
        thread may set it; its listeners are told on the message thread.
    */
    juce::Value& getUpdateProgress() noexcept { return updateProgress; }

    /** The running phase of a firmware update, as text; set and told like the progress. */
    juce::Value& getUpdateSection() noexcept { return updateSection; }

protected:
    /** Asks the device for its property list, then adds IPAddress and MacAddress. */
    bool readInformationInto (DeviceInformation& information) override;

private:
    bool writeText (juce::uint8 command, int index, const juce::String& text);
    bool writeBytes (juce::uint8 command, int index, const void* bytes, size_t numBytes);

    juce::Value updateProgress { LockedValueSource::makeValue (0) };
    juce::Value updateSection { LockedValueSource::makeValue (juce::String()) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserDevice)
};
