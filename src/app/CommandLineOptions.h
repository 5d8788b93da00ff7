#pragma once

#include <ostream>

/** The options of the program's command line, answered before JUCE starts, so that they need
    no display and open no window.
*/
struct CommandLineOptions
{
    /** What the program does for ARGV: 0 after printing what --help or --version asked (to
        out), 2 after an option or argument it does not know (to err), and runNormally when it
        is to start as usual. JUCE's own child processes, which run this program again with an
        option of JUCE's as the first argument, start as usual too.
    */
    static int answer (int argc, const char* const* argv, std::ostream& out, std::ostream& err);

    static constexpr int runNormally = -1;

    /** The text --help prints. */
    static const char* const usage;
};
