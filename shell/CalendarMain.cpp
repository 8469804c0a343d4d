// The calendar's main, run by the program (Launcher.c) once it has loaded
// this library: the standard options, today's date, an optional year and
// month from the command line, and one application run until its last
// window closes.
#include "CalendarApp.h"
#include "ShellEdition.h"
#include "YYMMDD.h"
#include "YearMonthText.h"

#include "app/CommandLine.h"
#include "app/StartTrace.h"
#include "app/StartWatch.h"
#include "server/Fonts.h"

extern "C" __attribute__((visibility("default"))) int CalendarMain(
    int argc, char** argv, void (*waitForFontconfig)(), void (*giveUpStart)(const char* message))
{
    TracePhase("main");
    // A start that shows no window ends, with a message: the program ends it.
    WatchStartUp(giveUpStart);
    SetFontconfigLoader(waitForFontconfig);
    // The program's name is its window's title in both editions.
    const BCommandLineInfo info = {windowTitle, "[YEAR MONTH]",
        "A month calendar. It opens on YEAR and MONTH (1 to 12) when given, else on today's "
        "month,\nand follows the clock while it shows today's month."};
    const BCommandLine line = ReadCommandLine(argc, argv, info);
    if (line.exitStatus >= 0)
        return line.exitStatus;
    PrepareProgram();
    getToday();
    int32 startYear = year;
    int32 startMonth = month;
    if (ReadStartArguments(windowTitle, line.operands, &startMonth, &startYear)) {
        year = startYear;
        month = startMonth;
    }
    CalendarApplication* app = new CalendarApplication(month, year);
    TracePhase("application-made");
    // A start handed to the running copy has done its part; a display that
    // cannot be opened, or is lost, has been said on stderr.
    const status_t init = app->InitCheck();
    const thread_id ran = init == B_OK ? app->Run() : init;
    delete app;
    if (init == B_ALREADY_RUNNING)
        return 0;
    return ran < 0 ? 1 : 0;
}
