// ReadCommandLine reads the options every program of the kit answers the
// same way: --help and -h print the usage on stdout, --version the name and
// version, an unknown option prints the usage on stderr. What is left (the
// operands) is the program's own.
#pragma once

#include "support/SupportDefs.h"

#include <string>
#include <vector>

namespace kit {

// The version the build was made from (the project's VERSION).
const char* ProgramVersion();

} // namespace kit

struct BCommandLineInfo
{
    const char* name;     // the program's name, as in "Calendar"
    const char* operands; // after the name in the usage line, "" for none
    const char* summary;  // one or two lines under it
    // One option of the program's own ("--widget") and its line of help.
    const char* option = nullptr;
    const char* optionHelp = nullptr;
};

struct BCommandLine
{
    // -1: run with `operands`; otherwise the status to exit with at once
    // (0 after --help or --version, 2 after an unknown option).
    int exitStatus = -1;
    std::vector<std::string> operands;
    bool option = false; // the program's own option was given
};

// "--" ends the options; "-" alone and texts that start with a minus sign
// and a digit ("-5") are operands.
KIT_EXPORT BCommandLine ReadCommandLine(int argc, char** argv, const BCommandLineInfo& info);

// The usage text ReadCommandLine prints.
KIT_EXPORT std::string UsageText(const BCommandLineInfo& info);
