#include "app/CommandLineOptions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
struct Answer
{
    int status;
    std::string out, err;
};

Answer answerFor (std::vector<std::string> arguments)
{
    arguments.insert (arguments.begin(), "zvk-remote");
    std::vector<const char*> argv;

    for (auto& argument : arguments)
        argv.push_back (argument.c_str());

    std::ostringstream out, err;
    const auto status = CommandLineOptions::answer ((int) argv.size(), argv.data(), out, err);
    return { status, out.str(), err.str() };
}

const std::string versionLine = std::string ("zvk-remote ") + JUCE_APPLICATION_VERSION_STRING + "\n";
}   // namespace

TEST (CommandLineOptionsTest, EachCommandLineIsAnsweredOrStartsTheProgram)
{
    const std::string usage = CommandLineOptions::usage;
    const auto run = CommandLineOptions::runNormally;

    struct Case
    {
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string errorStart;
    };

    // clang-format off
    const std::vector<Case> cases {
        { {},                                             run, "",          "" },
        { { "--help" },                                   0,   usage,       "" },
        { { "-h" },                                       0,   usage,       "" },
        { { "--version" },                                0,   versionLine, "" },
        { { "--version", "--help" },                      0,   usage,       "" },
        { { "--no-such-option" },                         2,   "",          "zvk-remote: unknown option --no-such-option\n" },
        { { "--help", "-x" },                             2,   "",          "zvk-remote: unknown option -x\n" },
        { { "devices.xml" },                              2,   "",          "zvk-remote: unexpected argument devices.xml\n" },
        // JUCE's web browser runs as this program again, with its own arguments.
        { { "--juce-gtkwebkitfork-child", "9", "10" },    run, "",          "" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        std::string line;

        for (const auto& a : c.arguments)
            line += a + " ";

        SCOPED_TRACE (line);
        const auto answer = answerFor (c.arguments);
        EXPECT_EQ (answer.status, c.status);
        EXPECT_EQ (answer.out, c.out);

        if (c.errorStart.empty())
            EXPECT_EQ (answer.err, "");
        else
            EXPECT_EQ (answer.err, c.errorStart + "\n" + usage);
    }
}
