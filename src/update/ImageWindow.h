#pragma once

#include "base/JuceCore.h"

/** The 256-byte look-ahead through which a browser firmware image is read, strictly front to
    back. Whatever is unread in the window, followed by what the file has not yet given, is
    always the rest of the image: every step that takes bytes keeps that true, so a section
    can never start at the wrong byte.
*/
class ImageWindow
{
public:
    static constexpr int size = 256;
    static constexpr int middle = 128;

    explicit ImageWindow (juce::InputStream& source);

    /** Bytes in the window not yet taken. */
    int unread() const noexcept { return count - position; }
    const juce::uint8* unreadBytes() const noexcept { return bytes + position; }
    juce::uint8 peek (int offset) const noexcept { return bytes[position + offset]; }

    /** Position of the next unread byte inside the window. */
    int getPosition() const noexcept { return position; }

    /** Takes n unread bytes (n <= unread()). */
    void consume (int n) noexcept { position += n; }

    /** Forgets everything in the window (its bytes were taken). */
    void empty() noexcept { position = count = 0; }

    /** Bytes the file still holds beyond the window. */
    juce::int64 fileRemaining() const;

    /** Moves the unread bytes to the window's start and reads from the file behind them, at
        most maxFromFile bytes and never past the window's end. Returns the bytes read, or -1
        when the file could not give what it claims to hold.
    */
    int refill (juce::int64 maxFromFile);

    /** Refills (up to everything the file holds) once the position has passed the middle or
        fewer than minimum bytes are unread.
    */
    bool keepAhead (int minimum);

    /** Replaces the window's content with the next numBytes (<= size) of the file. Returns
        false when the file gave fewer.
    */
    bool load (int numBytes);

    /** Reads past numBytes of the file itself (behind the window). False when it ends first. */
    bool skipInFile (juce::int64 numBytes);

private:
    juce::InputStream& input;
    juce::uint8 bytes[size] {};
    int position = 0, count = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageWindow)
};
