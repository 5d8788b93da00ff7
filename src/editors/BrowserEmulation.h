#pragma once

/** The embedded browser's rendering mode, set once at start-up where the platform needs it.

    On Windows the embedded browser control renders pages in an old document mode unless the
    program is listed in the user's registry; WebKitGTK always renders current standards, so
    on Linux there is nothing to set.
*/
namespace BrowserEmulation
{
/** Makes the embedded browser render in standards mode; returns true if a setting was
        written. Does nothing where the platform needs no setting.
    */
bool ensureStandardsMode();
}
