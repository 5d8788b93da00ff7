#include "base/SplitCamelCase.h"

#include <gtest/gtest.h>

TEST (SplitCamelCaseTest, TurnsIdentifiersIntoDisplayNames)
{
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        { "DeviceName",      "Device Name" },
        { "IPAddress",       "IP Address" },
        { "MacAddress",      "Mac Address" },
        { "FirmwareVersion", "Firmware Version" },
        { "Foo Bar",         "Foo Bar" },          // a blank: left alone
        { "fooBarBaz",       "foo Bar Baz" },
        { "All",             "All" },
        { "HTTP",            "HTTP" },             // capitals to the end stay together
        { "DeviceIP",        "Device IP" },
        { "Location",        "Location" },
        { "X",               "X" },
        { "",                "" },
    };
    // clang-format on

    for (auto& [name, expected] : cases)
        EXPECT_EQ (splitCamelCase (name), juce::String (expected)) << name;
}
