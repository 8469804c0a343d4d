// The windows whose threads run, for kit::headless::WaitIdle.
#pragma once

#include "support/SupportDefs.h"

#include <functional>
#include <vector>

class BWindow;

namespace kit {

// Asks a window to note a token (kit::IdleToken) once it has served
// everything before.
inline constexpr uint32 kMsgIdle = '_kID';

// Also installs ActivateFrontWindow's hook (app/DisplayHooks.h): the shown
// window that came forward last is asked to activate itself.
void RegisterWindow(BWindow* window);
void UnregisterWindow(BWindow* window);
// Calls f for each running window, with the list locked (windows cannot
// go away meanwhile).
void ForEachWindow(const std::function<void(BWindow*)>& f);
// Wakes WaitForIdle after a window served an idle token or went away.
void NotifyIdle();
// Waits until every running window has served token; false on timeout.
[[nodiscard]] bool WaitForIdle(uint64 token, int timeoutMs);
// The same for the windows among `sent` (those the token was posted to):
// a window that started meanwhile never got the token.
[[nodiscard]] bool WaitForIdle(uint64 token, int timeoutMs, const std::vector<BWindow*>& sent);

} // namespace kit
