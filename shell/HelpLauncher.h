// The Help command's run: the launcher works in the background, and when
// it could not open the guide (no guide, no xdg-open, xdg-open failing) the
// window that asked hears why and tells the user.
#pragma once

#include "app/Messenger.h"

#include <string>

// Sent to the asking window with the string "text" when help failed.
constexpr uint32 kHelpFailedCommand = 'hlpf';

// Runs `command` (a shell command line; a trailing "&" is dropped, since
// the run is in the background already) on a thread of its own. A non-zero
// status sends kHelpFailedCommand to `asker`.
void OpenHelp(const char* command, const BMessenger& asker);

// Waits for the runs still going (each gives up after a few seconds).
void WaitForHelpRuns();

// What the alert says for a run that ended with `status` (as from pclose)
// after saying `said`.
std::string HelpFailureText(int status, const std::string& said);
