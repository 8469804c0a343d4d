// The English edition's shell texts, menu tables and resources.
#include "ShellEdition.h"

#include "Edition.h"
#include "MenuTables.h"

#include "app/AppDefs.h"

#include "icons/Calendar16.xpm"
#include "icons/Calendar32.xpm"
#include "icons/Calendar48.xpm"
#include "icons/Calendar64.xpm"

// The entry with the null label ends the table, which carries no count; new items go before it. An
// item is tied to its action by the command, so labels can be reworded freely.
const XMenuItem xFileMenu[] = {
    {"About Calendar", B_ABOUT_REQUESTED, 0},
    {"Help", kHelpCommand, 0},
    {"Change Year,Month", kYearMonthCommand, 0},
    {"New", kNewWindowCommand, 0},
    {"Show Japanese Holidays", kHolidaysCommand, 0},
    {"Close", kCloseCommand, 0},
    {nullptr, 0, 0},
};

// "Feburary" is this menu's own spelling; the header's names are elsewhere.
const XMenuItem xMonthMenu[] = {
    {"January", kJanuaryCommand, 0},
    {"Feburary", kFebruaryCommand, 0},
    {"March", kMarchCommand, 0},
    {"April", kAprilCommand, 0},
    {"May", kMayCommand, 0},
    {"June", kJuneCommand, 0},
    {"July", kJulyCommand, 0},
    {"August", kAugustCommand, 0},
    {"September", kSeptemberCommand, 0},
    {"October", kOctoberCommand, 0},
    {"November", kNovemberCommand, 0},
    {"December", kDecemberCommand, 0},
    {nullptr, 0, 0},
};

const XMenuItem xYearMenu[] = {
    {"Next", kNextYearCommand, 0},
    {"Prev", kPrevYearCommand, 0},
    {nullptr, 0, 0},
};

// English texts need no special glyphs, so there is no language to look for and no warning to
// give.
const FontNeed fontNeed = {nullptr, nullptr, nullptr};

const char* const windowTitle = "Calendar";
// The trailing & puts the editor in the background, so system() returns without waiting for it to
// close.
const char* const helpCommand = "StyledEdit /boot/home/CalendarHelp &";

const char* const mmyyViewName = "MMYY";
const char* const yearLabelText = "Year";
const char* const monthLabelText = "Month";

// The signature repeats app_signature as a literal, and the two must be changed together. The
// first version record reads 2.0.3, and its variety of 0 marks it as development.
const AppResources appResources = {
    "application/x-vnd.Vantuk-Calendar203x86R4",
    "application/x-vnd.Be-elfexecutable",
    {2, 0, 3, 0, 0, "", ""},
    {0, 0, 0, 0, 0, "", ""},
    B_SINGLE_LAUNCH,
    Calendar16Icon,
    Calendar32Icon,
    {Calendar48Icon, Calendar64Icon},
};
