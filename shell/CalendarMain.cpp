// The program's start: today's date, an optional year and month from the
// command line, and one application run until its last window closes.
#include "CalendarApp.h"
#include "YYMMDD.h"
#include "YearMonthText.h"

#include "app/StartTrace.h"

int main(int argc, char** argv)
{
    kit::TracePhase("main");
    PrepareProgram();
    getToday();
    int32 startYear = year;
    int32 startMonth = month;
    if (ReadStartArguments(argc, argv, &startMonth, &startYear)) {
        year = startYear;
        month = startMonth;
    }
    CalendarApplication* app = new CalendarApplication(month, year);
    kit::TracePhase("application-made");
    app->Run();
    delete app;
    return 0;
}
