#include "app/CommandLineOptions.h"

#include <string>

const char* const CommandLineOptions::usage =
    "Usage: zvk-remote [-h|--help] [--version]\n"
    "\n"
    "Finds the broadcast-audio devices on the local networks, shows their state and opens\n"
    "their editors. Its files are in $XDG_CONFIG_HOME/ZVK Remote (~/.config/ZVK Remote).\n"
    "\n"
    "  -h, --help   this text\n"
    "  --version    the program's version\n";

int CommandLineOptions::answer (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    if (argc < 2)
        return runNormally;

    const std::string first = argv[1];

    // JUCE starts its web browser as this program again, "--juce-gtkwebkitfork-child" first.
    if (first.rfind ("--juce-", 0) == 0)
        return runNormally;

    bool help = false;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];

        if (arg == "--help" || arg == "-h")
            help = true;
        else if (arg != "--version")
        {
            err << "zvk-remote: " << (arg.rfind ("-", 0) == 0 ? "unknown option " : "unexpected argument ") << arg << "\n\n"
                << usage;
            return 2;
        }
    }

    if (help)
        out << usage;
    else
        out << "zvk-remote " << JUCE_APPLICATION_VERSION_STRING << "\n";

    return 0;
}
