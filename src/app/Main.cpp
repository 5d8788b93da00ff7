#include "app/ZVKRemoteApplication.h"

START_JUCE_APPLICATION (ZVKRemoteApplication)
