// The Japanese edition's shell texts, menu tables and resources.
#include "ShellEdition.h"

#include "CalendarWindow.h"
#include "Edition.h"

#include "app/AppDefs.h"

#include "icons/Veldari16.xpm"
#include "icons/Veldari32.xpm"
#include "icons/Veldari48.xpm"
#include "icons/Veldari64.xpm"

const XMenuItem xFileMenu[] = {
    {"Veldari について", B_ABOUT_REQUESTED, 0},
    {"Help", 'help', 0},
    {"年月の変更", 'mmyy', 0},
    {"新しく開く", 'xnew', 0},
    {"祝日表示", 'holi', 0},
    {"閉じる", 'xcls', 0},
    {nullptr, 0, 0},
};

// Full-width digits, as the menu writes them.
const XMenuItem xMonthMenu[] = {
    {"１月", 'xjan', 0},
    {"２月", 'xfeb', 0},
    {"３月", 'xmar', 0},
    {"４月", 'xapr', 0},
    {"５月", 'xmay', 0},
    {"６月", 'xjun', 0},
    {"７月", 'xjul', 0},
    {"８月", 'xaug', 0},
    {"９月", 'xsep', 0},
    {"１０月", 'xoct', 0},
    {"１１月", 'xnov', 0},
    {"１２月", 'xdec', 0},
    {nullptr, 0, 0},
};

const XMenuItem xYearMenu[] = {
    {"来年", 'xnxt', 0},
    {"去年", 'xprv', 0},
    {nullptr, 0, 0},
};

const FontNeed fontNeed = {"ja",
    "Veldari: no font with Japanese glyphs was found; Japanese text shows as boxes. "
    "Install the package fonts-noto-cjk.",
    "日"};

const char* const windowTitle = "Veldari";
const char* const helpCommand = "StyledEdit /boot/home/VeldariHelp &";

const char* const mmyyViewName = "年月の変更";
const char* const yearLabelText = "年";
const char* const monthLabelText = "月";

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
