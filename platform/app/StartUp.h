// What a start does early to reach its first paint sooner, all in one place
// and behind one switch, so that a benchmark can show what each step buys.
//
// The steps, in the order a start takes them:
//   fontconfig  the program (shell/Launcher.c) loads fontconfig's
//               configuration on a thread while it maps its edition
//               library; it runs before the kit is loaded, so it reads the
//               switch itself, with the same names;
//   server      the first BWindow opens the display connection on a thread
//               while the program builds its views (Server::Warm);
//   fonts       Pango's font map, the standard fonts, the family list and
//               their faces made on a thread (StartFontLoading), with the
//               program's own font work after them there;
//   faces       a face the first paint falls back to (the CJK face of the
//               bold text) is opened on a thread of its own.
// KIT_START_TUNING picks them: unset or "on" keeps the steps that pay
// where the process may use two CPUs or more (all but fonts: measured, its
// thread bought no wall time on any number of CPUs), and none on one CPU,
// where a helper and the thread it helps take turns (a start on one CPU
// was faster and cheaper with none); "all" keeps every step; "off" or
// "none" drops them all; otherwise a comma list of the steps kept
// ("server,fonts"). A dropped step's work is done on the thread that would
// have started it, or when it is first needed.
#pragma once

#include <functional>

namespace kit {

enum class StartTuning { Fontconfig, Server, Fonts, Faces };

// Whether step is on for this process (the variable and the CPUs it may
// use are read once).
bool StartTuningOn(StartTuning step);
// Whether a KIT_START_TUNING of value (null: unset) keeps step in a
// process that may use cpus CPUs.
bool StartTuningKeeps(const char* value, StartTuning step, int cpus);

// Runs work ahead of its need on a helper thread kept off the calling
// thread's CPU, detached, when step is on; else at once, on this thread.
// The work must touch nothing that exit destroys.
void RunAhead(StartTuning step, std::function<void()> work);

// The same, on a thread joined at exit (before the kit's statics go) for
// work that uses them; false when step is off and nothing was started.
bool RunAheadJoined(StartTuning step, std::function<void()> work);

} // namespace kit
