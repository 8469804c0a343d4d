// The English edition's shell texts, menu tables and resources.
#include "ShellEdition.h"

#include "CalendarWindow.h"
#include "Edition.h"

#include "app/AppDefs.h"

#include "icons/Calendar16.xpm"
#include "icons/Calendar32.xpm"
#include "icons/Calendar48.xpm"
#include "icons/Calendar64.xpm"

const XMenuItem xFileMenu[] = {
    {"About Calendar", B_ABOUT_REQUESTED, 0},
    {"Help", 'help', 0},
    {"Change Year,Month", 'mmyy', 0},
    {"New", 'xnew', 0},
    {"Show Japanese Holidays", 'holi', 0},
    {"Close", 'xcls', 0},
    {nullptr, 0, 0},
};

// "Feburary" is this menu's own spelling; the header's names are elsewhere.
const XMenuItem xMonthMenu[] = {
    {"January", 'xjan', 0},
    {"Feburary", 'xfeb', 0},
    {"March", 'xmar', 0},
    {"April", 'xapr', 0},
    {"May", 'xmay', 0},
    {"June", 'xjun', 0},
    {"July", 'xjul', 0},
    {"August", 'xaug', 0},
    {"September", 'xsep', 0},
    {"October", 'xoct', 0},
    {"November", 'xnov', 0},
    {"December", 'xdec', 0},
    {nullptr, 0, 0},
};

const XMenuItem xYearMenu[] = {
    {"Next", 'xnxt', 0},
    {"Prev", 'xprv', 0},
    {nullptr, 0, 0},
};

const FontNeed fontNeed = {nullptr, nullptr, nullptr};

const char* const windowTitle = "Calendar";
const char* const helpCommand = "StyledEdit /boot/home/CalendarHelp &";

const char* const mmyyViewName = "MMYY";
const char* const yearLabelText = "Year";
const char* const monthLabelText = "Month";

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
