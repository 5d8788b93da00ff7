#include "app/CommandLineOptions.h"
#include "app/ZVKRemoteApplication.h"

#include <iostream>

JUCE_CREATE_APPLICATION_DEFINE (ZVKRemoteApplication)

int main (int argc, char* argv[])
{
    if (const auto status = CommandLineOptions::answer (argc, argv, std::cout, std::cerr); status != CommandLineOptions::runNormally)
        return status;

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
