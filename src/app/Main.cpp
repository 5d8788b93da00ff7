#include "app/CommandLineOptions.h"
#include "app/ZVKRemoteApplication.h"

#include <iostream>

JUCE_CREATE_APPLICATION_DEFINE (ZVKRemoteApplication)

namespace juce
{
// The web browser's child process, in the GUI modules. JUCE's own main starts it only when its
// events module is compiled together with them, and ours is compiled without them.
extern int juce_gtkWebkitMain (int argc, const char* argv[]);
}

int main (int argc, char* argv[])
{
    if (const auto status = CommandLineOptions::answer (argc, argv, std::cout, std::cerr); status != CommandLineOptions::runNormally)
        return status;

    // A web browser editor starts this program again as its child, with this option first.
    if (argc >= 2 && juce::String (argv[1]) == "--juce-gtkwebkitfork-child")
        return juce::juce_gtkWebkitMain (argc, (const char**) argv);

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
