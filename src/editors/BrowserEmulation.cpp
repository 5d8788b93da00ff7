#include "editors/BrowserEmulation.h"

bool BrowserEmulation::ensureStandardsMode()
{
    return false;
}
