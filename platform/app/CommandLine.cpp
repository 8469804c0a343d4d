/*
 * Sorts a program's arguments into operands, its one optional switch and the standard options, and
 * builds the matching usage text. ReadCommandLine walks argv once, left to right, asking IsOperand
 * about each text until "--" turns option reading off. Help, version and an unknown option end the
 * walk at once with exitStatus set, so later arguments go unread.
 */
#include "app/CommandLine.h"

#include "ProgramVersion.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace kit {

namespace {

constexpr int kExitUsage = 2;

bool IsOperand(const char* arg)
{
    if (arg[0] != '-' || arg[1] == '\0')
        return true;
    // isdigit is undefined for negative values other than EOF, which a plain char can hold, hence
    // the cast.
    return std::isdigit(static_cast<unsigned char>(arg[1])) != 0;
}

} // namespace

const char* ProgramVersion()
{
    return KIT_PROGRAM_VERSION;
}

} // namespace kit

std::string UsageText(const BCommandLineInfo& info)
{
    std::string text = "Usage: ";
    text += info.name;
    if (info.operands[0] != '\0') {
        text += ' ';
        text += info.operands;
    }
    text += "\n";
    text += info.summary;
    text += "\n\n"
            "  -h, --help     show this help and exit\n"
            "      --version  show the name and version and exit\n";
    if (info.option) {
        char line[160];
        // Width 9 is the length of "--version", so the help for "--widget" (8 characters, padded
        // by one) starts in the same column.
        std::snprintf(line, sizeof line, "      %-9s  %s\n", info.option,
            info.optionHelp ? info.optionHelp : "");
        text += line;
    }
    return text;
}

BCommandLine ReadCommandLine(int argc, char** argv, const BCommandLineInfo& info)
{
    BCommandLine result;
    bool options = true;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (arg == nullptr)
            continue;
        // After a first "--", even "--help" or another "--" is kept as an operand.
        if (!options || kit::IsOperand(arg)) {
            result.operands.emplace_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            options = false;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(UsageText(info).c_str(), stdout);
            result.exitStatus = 0;
            return result;
        } else if (info.option && std::strcmp(arg, info.option) == 0) {
            result.option = true;
        } else if (std::strcmp(arg, "--version") == 0) {
            std::printf("%s %s\n", info.name, kit::ProgramVersion());
            result.exitStatus = 0;
            return result;
        } else {
            std::fprintf(stderr, "%s: unknown option \"%s\"\n", info.name, arg);
            std::fputs(UsageText(info).c_str(), stderr);
            result.exitStatus = kit::kExitUsage;
            return result;
        }
    }
    return result;
}
