/*
 * Runs the help command on a detached thread and reports to the asking window only when it fails.
 * OpenHelp counts the run before starting its thread; Run reads the output and the status, has
 * HelpFailureText turn them into the alert's words, and then uncounts itself. WaitForHelpRuns
 * sleeps until that count, shared under runsLock, is zero.
 */
#include "HelpLauncher.h"

#include "app/Message.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sys/wait.h>
#include <thread>

namespace {

// What is kept of the launcher's words: a few lines are all it says.
constexpr size_t kMaxSaid = 2048;
// The shell's status for a command it could not find.
constexpr int kNotFound = 127;

// Runs still going; the application waits for them before it ends.
std::mutex runsLock;
std::condition_variable runsChanged;
int32 runsGoing = 0;

std::string Foreground(const char* command)
{
    std::string line = command;
    while (!line.empty() && (line.back() == ' ' || line.back() == '&'))
        line.pop_back();
    return line;
}

void Run(const std::string& line, BMessenger asker)
{
    const std::string withErrors = line + " 2>&1";
    FILE* pipe = popen(withErrors.c_str(), "r");
    std::string said;
    // Stays -1 when popen fails, which HelpFailureText reports as a missing launcher.
    int status = -1;
    if (pipe != nullptr) {
        char buffer[512];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            // Reading goes on past the limit, to the end of the output, so that a talkative
            // launcher does not block on a full pipe.
            if (said.size() < kMaxSaid)
                said.append(buffer, std::min(n, kMaxSaid - said.size()));
        }
        status = pclose(pipe);
    }
    if (status != 0) {
        BMessage failed(kHelpFailedCommand);
        failed.AddString("text", HelpFailureText(status, said).c_str());
        asker.SendMessage(&failed);
    }
    // The failure is sent before the run is uncounted, so WaitForHelpRuns cannot return between
    // the two.
    std::lock_guard lock(runsLock);
    runsGoing--;
    runsChanged.notify_all();
}

} // namespace

// Exit status 1 after "no guide found\n" ends the text with "No guide found."; status 127 ignores
// whatever was said.
std::string HelpFailureText(int status, const std::string& said)
{
    std::string text = "Help could not open its guide.\n\n";
    if (status == -1 || (WIFEXITED(status) && WEXITSTATUS(status) == kNotFound)) {
        text += "The help launcher StyledEdit, installed with the program, is missing.";
        return text;
    }
    std::string reason = said;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
        reason.pop_back();
    if (reason.empty())
        reason = "The help launcher StyledEdit failed and said nothing.";
    else
        reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
    text += reason;
    if (text.back() != '.')
        text += '.';
    return text;
}

void OpenHelp(const char* command, const BMessenger& asker)
{
    {
        std::lock_guard lock(runsLock);
        runsGoing++;
    }
    std::thread(Run, Foreground(command), asker).detach();
}

void WaitForHelpRuns()
{
    std::unique_lock lock(runsLock);
    runsChanged.wait(lock, [] { return runsGoing == 0; });
}
