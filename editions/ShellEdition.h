// What the application shell takes from the edition: the window's title,
// the help command, the year/month dialog's texts and the program's
// resources. editions/ja and editions/en each define every name declared
// here; the menu tables themselves are declared in shell/CalendarWindow.h.
#pragma once

#include "support/SupportDefs.h"

// The calendar window's title.
extern const char* const windowTitle;
// Run through system() by the Help command; the launcher maps /boot/home.
extern const char* const helpCommand;

// The year/month dialog: its content view's name and the two labels.
extern const char* const mmyyViewName;
extern const char* const yearLabelText;
extern const char* const monthLabelText;

// One version record of the program's resources.
struct AppVersionInfo
{
    uint32 major;
    uint32 middle;
    uint32 minor;
    uint32 variety; // 0 = development
    uint32 internal;
    const char* shortInfo;
    const char* longInfo;
};

// The program's resources: identity, launch behaviour and icons. Icons are
// XPM data (one character per pixel, #RRGGBB colours), read by WindowIcon.
struct AppResources
{
    const char* signature; // the same string as app_signature
    const char* type;
    AppVersionInfo appVersion;
    AppVersionInfo systemVersion;
    uint32 flags;                 // launch flags of app/AppDefs.h
    const char* const* smallIcon; // 16 x 16
    const char* const* largeIcon; // 32 x 32
    // The same icon drawn at 48 x 48 and 64 x 64, for window lists.
    const char* const* windowIcons[2];
};

extern const AppResources appResources;

// A language whose glyphs the edition's texts need, and the warning given
// at start when fontconfig knows no font for it (null: no such need).
struct FontNeed
{
    const char* language;
    const char* warning;
    // Text of the language in the window's bold font: the face it falls
    // back to is opened while the first window is made.
    const char* sample;
};
extern const FontNeed fontNeed;
