// What an edition gives the calendar window: its menu tables, the Color
// menu and the command codes those tables send. The one shell header the
// editions see (editions/*/ShellEdition.cpp define what it declares).
#pragma once

#include "support/GraphicsDefs.h"
#include "support/SupportDefs.h"

// One menu entry: label (null ends a table, "" is a separator), the code of
// the message it sends, and its shortcut character (0: none).
struct XMenuItem
{
    const char* label;
    uint32 command;
    int8 shortcut;
};

// Each edition defines the three tables (editions/*/ShellEdition.cpp).
extern const XMenuItem xFileMenu[];
extern const XMenuItem xMonthMenu[];
extern const XMenuItem xYearMenu[];

// The Color menu's labels (7 characters at most in 8-byte fields) and the
// colours they stand for, index for index.
constexpr int32 kColorCount = 8;
extern const char colorNames[kColorCount][8];
extern const rgb_color vwColor[kColorCount];

// The command codes the window, the dialog and the application exchange.
enum : uint32 {
    kHelpCommand = 'help',
    kYearMonthCommand = 'mmyy',
    kNewWindowCommand = 'xnew',
    kHolidaysCommand = 'holi',
    kCloseCommand = 'xcls',
    kJanuaryCommand = 'xjan',
    kFebruaryCommand = 'xfeb',
    kMarchCommand = 'xmar',
    kAprilCommand = 'xapr',
    kMayCommand = 'xmay',
    kJuneCommand = 'xjun',
    kJulyCommand = 'xjul',
    kAugustCommand = 'xaug',
    kSeptemberCommand = 'xsep',
    kOctoberCommand = 'xoct',
    kNovemberCommand = 'xnov',
    kDecemberCommand = 'xdec',
    kNextYearCommand = 'xnxt',
    kPrevYearCommand = 'xprv',
    kColorCommand = 'colr',
    kStyleCommand = 'styl',
    kOkCommand = 'okbn',
    kCancelCommand = 'clbn',
    kCreateDialogCommand = 'crmm',
    kWindowClosedCommand = 'xwcl',
};
