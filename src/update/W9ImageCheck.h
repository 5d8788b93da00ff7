#pragma once

#include "update/FirmwareFileFacts.h"

/** A look at a file chosen for a W9 before anything is sent. A W9 image has no header and no
    format of its own, so only what is plainly not one is refused: a file too short to fill
    the image, a browser-device image (it opens with its text header), or one whose image
    bytes are all one value (an erased or blank dump). A file longer than one image is sent in
    part, which the user is asked about.
*/
struct W9ImageCheck
{
    enum class Verdict
    {
        send,
        ask,
        refuse
    };

    Verdict verdict = Verdict::refuse;
    juce::String reason;   // why it is refused or asked about, for the user
    FirmwareFileFacts facts;

    static W9ImageCheck of (const juce::File& imageFile);

    /** Whether the bytes open with a browser-device image's text header: text lines, an IDENT
        line among them, up to and including a START line ended by CR LF.
    */
    static bool opensWithBrowserImageHeader (const void* bytes, size_t numBytes);
};
