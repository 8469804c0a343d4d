#include "CalendarApp.h"

#include "CalendarGraphics.h"
#include "CalendarView.h"
#include "CalendarWindow.h"
#include "Edition.h"
#include "HelpLauncher.h"
#include "MMYYWindow.h"
#include "ShellEdition.h"

#include "app/AppDefs.h"
#include "app/Message.h"
#include "app/StartUp.h"
#include "interface/Alert.h"
#include "interface/Screen.h"
#include "server/Fonts.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr float kCascadeStep = 20;
constexpr BRect kFirstWindowFrame(120, 40, 320, 220);
constexpr float kDialogWidth = 175;
constexpr float kDialogHeight = 75;
// The dialog sits this much above the screen's vertical centre, twice over.
constexpr float kDialogLift = 50;
// The dialog's top below the asking window's top.
constexpr float kDialogDrop = 40;

// Shows the missing-font alert; private to this file.
constexpr uint32 kFontWarningCommand = 'xfnw';

// Whether the warning is due, whether the application's loop runs, and
// whether the alert has been asked for: it is, once both of the first two hold.
std::atomic<bool> fontMissing{false};
std::atomic<bool> loopRunning{false};
std::atomic<bool> fontWarned{false};

void AskFontWarningWhenDue()
{
    if (fontMissing && loopRunning && be_app != nullptr && !fontWarned.exchange(true))
        be_app->PostMessage(kFontWarningCommand);
}

} // namespace

void WarnOfMissingFont()
{
    fontMissing = true;
    AskFontWarningWhenDue();
}

BRect CascadeFrame(int32 k, BRect screenFrame)
{
    // How many steps fit before a window would reach past the right or the
    // bottom edge; a screen smaller than one window keeps them all at the start.
    const float room = std::min(
        screenFrame.right - kFirstWindowFrame.right, screenFrame.bottom - kFirstWindowFrame.bottom);
    const int32 places = room < 0 ? 1 : int32(room / kCascadeStep) + 1;
    const int32 step = k < 0 ? 0 : k % places;
    BRect frame = kFirstWindowFrame;
    frame.OffsetBy(kCascadeStep * step, kCascadeStep * step);
    return frame;
}

BRect DialogFrame(BRect screenFrame)
{
    const float w = screenFrame.right - screenFrame.left;
    const float h = screenFrame.bottom - screenFrame.top;
    BRect frame(0, 0, kDialogWidth, kDialogHeight);
    frame.OffsetBy((w - kDialogWidth) / 2, (h - kDialogHeight - kDialogLift) / 2);
    return frame;
}

CalendarApplication::CalendarApplication(int32 month, int32 year)
    : BApplication(app_signature)
    , mmyyWindow(nullptr)
    , windowCount(0)
    , startMonth(month)
    , startYear(year)
{
    // A copy without its display, or one that handed its start to the
    // copy already running, opens nothing; main ends it.
    if (InitCheck() != B_OK)
        return;
    NewWindow();
    PostMessage(kCreateDialogCommand);
}

CalendarApplication::~CalendarApplication()
{
    loopRunning = false;
    // A help run still going may yet tell a window; let it finish first.
    WaitForHelpRuns();
}

void CalendarApplication::NewWindow()
{
    const int32 k = windowCount.fetch_add(1);
    const BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
    if (!startScreen.IsValid())
        startScreen = screen;
    CalendarWindow* window = new CalendarWindow(CascadeFrame(k, screen), startMonth, startYear);
    window->Show();
}

void CalendarApplication::CloseWindow()
{
    const int32 previous = windowCount.fetch_sub(1);
    if (previous == 1)
        QuitRequested();
}

void CalendarApplication::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case B_ABOUT_REQUESTED:
        AboutRequested();
        break;
    case kCreateDialogCommand:
        mmyyWindow = new MMYYWindow(DialogFrame(startScreen));
        loopRunning = true;
        AskFontWarningWhenDue();
        break;
    case kFontWarningCommand:
        if (fontNeed.warning != nullptr)
            (new BAlert(
                 "", fontNeed.warning, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))
                ->Go(nullptr);
        break;
    case kYearMonthCommand: {
        void* pointer = nullptr;
        if (mmyyWindow == nullptr || message->FindPointer("window", &pointer) != B_OK
            || pointer == nullptr)
            break;
        // The window may have closed since it sent the command.
        const BMessenger messenger = OpenCalendarWindow(pointer);
        if (!messenger.LockTarget())
            break;
        CalendarWindow* window = static_cast<CalendarWindow*>(pointer);
        const BRect f = window->Frame();
        window->Unlock();
        mmyyWindow->MoveTo(f.left, f.top + kDialogDrop);
        // It belongs to the calendar it serves: kept above that one.
        mmyyWindow->SetTransientFor(window);
        mmyyWindow->Show();
        mmyyWindow->SetTargetWindow(window);
        mmyyWindow->Activate();
        break;
    }
    case kNewWindowCommand:
        NewWindow();
        break;
    case kWindowClosedCommand:
        CloseWindow();
        break;
    default:
        BApplication::MessageReceived(message);
        break;
    }
}

bool CalendarApplication::QuitRequested()
{
    PostMessage(B_QUIT_REQUESTED);
    return true;
}

void CalendarApplication::AboutRequested()
{
    ShowAboutBox();
}

void PrepareProgram()
{
    SetAppFlags(appResources.flags);
    // Once fontconfig has loaded (on the font thread where it runs ahead).
    StartFontLoading([] {
        const BFontSpec bold = SystemFontSpec(BStandardFont::Bold);
        // The face the first window's bold text falls back to takes longest
        // of its text to make ready (milliseconds, for a CJK collection), and
        // needs no lock of the text engine: it is opened on a thread of its
        // own while the window is made.
        if (fontNeed.language)
            StartOpeningFace(bold, fontNeed.sample);
        // The fontsets of its grid and header, meanwhile: Pango then sorts
        // their fallback fonts before the window's text needs them.
        const float width = kFirstWindowFrame.Width();
        for (const float size : {GridFontSize(width), HeaderFontSize(width)})
            LoadFontset({bold.family, bold.style, size}, fontNeed.sample);
        // Missing glyphs would be boxes without a word why: say once what to
        // install.
        if (fontNeed.language && !HasFontForLanguage(fontNeed.language)) {
            std::fprintf(stderr, "%s\n", fontNeed.warning);
            WarnOfMissingFont();
        }
    });

    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return;
    path[length] = '\0';
    std::string folder(path);
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
        return;
    folder.resize(slash + 1);
    folder += KIT_BIN_TO_HELPERS;
    const char* old = std::getenv("PATH");
    std::string value = folder;
    if (old != nullptr && old[0] != '\0')
        value += std::string(":") + old;
    setenv("PATH", value.c_str(), 1);
}
