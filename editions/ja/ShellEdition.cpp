// The Japanese edition's shell texts, menu tables and resources.
#include "ShellEdition.h"

#include "Edition.h"
#include "MenuTables.h"

#include "app/AppDefs.h"

#include "icons/Veldari16.xpm"
#include "icons/Veldari32.xpm"
#include "icons/Veldari48.xpm"
#include "icons/Veldari64.xpm"

// The commands and their order are the same as in the English table and only the labels differ, so
// shared code can act on the command alone. The null label ends the table.
const XMenuItem xFileMenu[] = {
    {"Veldari について", B_ABOUT_REQUESTED, 0},
    {"Help", kHelpCommand, 0},
    {"年月の変更", kYearMonthCommand, 0},
    {"新しく開く", kNewWindowCommand, 0},
    {"祝日表示", kHolidaysCommand, 0},
    {"閉じる", kCloseCommand, 0},
    {nullptr, 0, 0},
};

// Full-width digits, as the menu writes them.
const XMenuItem xMonthMenu[] = {
    {"１月", kJanuaryCommand, 0},
    {"２月", kFebruaryCommand, 0},
    {"３月", kMarchCommand, 0},
    {"４月", kAprilCommand, 0},
    {"５月", kMayCommand, 0},
    {"６月", kJuneCommand, 0},
    {"７月", kJulyCommand, 0},
    {"８月", kAugustCommand, 0},
    {"９月", kSeptemberCommand, 0},
    {"１０月", kOctoberCommand, 0},
    {"１１月", kNovemberCommand, 0},
    {"１２月", kDecemberCommand, 0},
    {nullptr, 0, 0},
};

// Next year comes first and last year second, as in the English menu.
const XMenuItem xYearMenu[] = {
    {"来年", kNextYearCommand, 0},
    {"去年", kPrevYearCommand, 0},
    {nullptr, 0, 0},
};

// The language is a code fontconfig understands. The sample is a single character, enough to bring
// in the fallback face early.
const FontNeed fontNeed = {"ja",
    "Veldari: no font with Japanese glyphs was found; Japanese text shows as boxes. "
    "Install the package fonts-noto-cjk.",
    "日"};

const char* const windowTitle = "Veldari";
// Each edition opens a help file of its own; the & lets system() return while the editor stays
// open.
const char* const helpCommand = "StyledEdit /boot/home/VeldariHelp &";

const char* const mmyyViewName = "年月の変更";
const char* const yearLabelText = "年";
const char* const monthLabelText = "月";

// The signature must stay equal to app_signature. It differs from the English edition's, so the
// system sees two separate applications, each with its own single launch.
const AppResources appResources = {
    "application/x-vnd.Vantuk-Veldari203x86R4",
    "application/x-vnd.Be-elfexecutable",
    {2, 0, 3, 0, 0, "", ""},
    {0, 0, 0, 0, 0, "", ""},
    B_SINGLE_LAUNCH,
    Veldari16Icon,
    Veldari32Icon,
    {Veldari48Icon, Veldari64Icon},
};
