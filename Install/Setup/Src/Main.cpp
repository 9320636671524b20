// The setup launcher's entry: the command line as the system would hand it over.
#include "CommandLine.h"

int main(int argc, char** argv)
{
    Setup::CSetupCommandLine commandLine(Setup::JoinCommandLine(std::vector<std::string>(argv, argv + argc)));
    return commandLine.valid ? 0 : 3;
}
