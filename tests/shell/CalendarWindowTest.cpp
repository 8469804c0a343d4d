// Every command of the calendar window, as a user sends it from the menus,
// and the view's state after it.
#include "RunningApp.h"

#include "CalendarGraphics.h"
#include "Edition.h"
#include "ShellEdition.h"
#include "YYMMDD.h"

#include "interface/Font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <sys/stat.h>

namespace {

// Drives a running calendar program through its menus and messages, then compares the view's
// fields, the window's pulse rate and the menu marks with what the command should leave. The
// fixture starts the program at December 1999 and picks its first window and view. A test may
// write a start month straight into the view, then sends a command, waits for the program to
// settle and reads the result through WithLock. Checks made before settling could still see the
// old state.
constexpr int32 kMax = std::numeric_limits<int32>::max();

// Holds one running program per test, since gtest builds a new fixture for each TEST_F. A month,
// font or colour changed in one test therefore does not carry over into the next.
class CalendarWindowTest : public testing::Test
{
protected:
    // gtest's ASSERT macros cannot be used in a constructor, so a missing window leaves both
    // pointers null here. Each test asserts on window before it touches anything else.
    CalendarWindowTest()
        : running(12, 1999)
    {
        const auto windows = RunningCalendarWindows();
        window = windows.empty() ? nullptr : windows.front();
        view = window != nullptr ? window->calendarView : nullptr;
    }

    // Writes the two fields and nothing more: no command is sent, so thisYearMonth and the pulse
    // rate keep their old values until something else updates them.
    void Set(int32 month, int32 year)
    {
        WithLock(window, [&] {
            view->month = month;
            view->year = year;
        });
    }

    // Finds the item through WithLock, chooses it after that call has returned, and settles so the
    // caller can read the finished result. An ASSERT that fails here leaves only this helper; the
    // failure is recorded and the calling test goes on.
    void ChooseIn(const char* menu, int32 index)
    {
        BMenuItem* item = WithLock(window, [&] { return MenuItemOf(window, menu, index); });
        ASSERT_NE(item, nullptr);
        Choose(window, item);
        ASSERT_TRUE(running.Settle());
    }

    // A message as another sender could make it: no "source".
    void Post(uint32 what)
    {
        window->PostMessage(what);
        ASSERT_TRUE(running.Settle());
    }

    // Declared before the two pointers because the constructor reads the windows from the program
    // it starts. The pointers are borrowed from that program and are of no use once their window
    // has closed.
    RunningApp running;
    CalendarWindow* window = nullptr;
    CalendarView* view = nullptr;
};

TEST_F(CalendarWindowTest, BuiltAsTheWindowOfTheEdition)
{
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->Title(), windowTitle);
    // By BRect's measure the window is 200 wide and 180 high. The view below runs from y 20 to
    // 180, so it fills what the menu bar leaves.
    EXPECT_EQ(window->Frame(), BRect(120, 40, 320, 220));
    EXPECT_EQ(window->Type(), B_TITLED_WINDOW);
    EXPECT_FALSE(window->IsHidden());
    // Every size window lists pick from, smallest first.
    EXPECT_EQ(kit::headless::IconSizes(window), (std::vector<int32>{16, 32, 48, 64}));
    WithLock(window, [&] {
        BMenuBar* bar = static_cast<BMenuBar*>(window->FindView("menubar"));
        EXPECT_NE(bar, nullptr);
        const char* titles[] = {"File", "Month", "Year", "Font"};
        EXPECT_EQ(bar->CountItems(), 4);
        // The second bound keeps a bar with too few menus from being read past its end; the count
        // check above has already reported it.
        for (int32 i = 0; i < 4 && i < bar->CountItems(); i++)
            EXPECT_STREQ(bar->ItemAt(i)->Label(), titles[i]);
        EXPECT_EQ(window->FindView("CalendarView"), view);
        EXPECT_EQ(view->Frame(), BRect(0, 20, 200, 180));
        EXPECT_EQ(view->month, 12);
        EXPECT_EQ(view->year, 1999);
        EXPECT_EQ(view->showHolidays, newViewShowsHolidays);
        // One second from construction on, December 1999 too, until its
        // first pulse (below).
        EXPECT_EQ(window->PulseRate(), 1000000);

        // Font reads Color, a separator, then one submenu per family.
        BMenu* font = bar->SubmenuAt(3);
        EXPECT_STREQ(font->ItemAt(0)->Label(), "Color");
        EXPECT_TRUE(font->ItemAt(1)->IsSeparator());
        // Two fixed entries come before the families, so with 5 families the menu has 7 items and
        // the first family sits at index 2. The font test below starts its search there for the
        // same reason.
        EXPECT_EQ(font->CountItems(), 2 + count_font_families());
        BMenu* color = font->SubmenuAt(0);
        EXPECT_TRUE(color->IsRadioMode());
        EXPECT_EQ(color->CountItems(), kColorCount);
        EXPECT_TRUE(color->ItemAt(0)->IsMarked());
        // The holiday entry starts unmarked whatever the view says.
        EXPECT_FALSE(MenuItemOf(window, "File", 4)->IsMarked());
    });
}

TEST_F(CalendarWindowTest, MonthAndYearCommands)
{
    ASSERT_NE(window, nullptr);
    // Each row gives the start month and year, the menu and item to choose, and the expected
    // result. Month items count from 0, so index 6 gives July. Year item 0 goes forward and item 1
    // back. The year stays within 1 and kMax: going back from 1 leaves 1, and going forward from
    // kMax leaves kMax instead of overflowing.
    const struct
    {
        int32 month, year;
        const char* menu;
        int32 index;
        int32 expectMonth, expectYear;
    } cases[] = {
        {6, 1999, "Month", 0, 1, 1999},
        {6, 1999, "Month", 1, 2, 1999},
        {6, 1999, "Month", 11, 12, 1999},
        {1, 1999, "Month", 6, 7, 1999},
        {12, 1999, "Year", 0, 12, 2000},
        {1, 2000, "Year", 1, 1, 1999},
        {6, 1999, "Year", 0, 6, 2000},
        {6, 1, "Year", 1, 6, 1},
        {6, 2, "Year", 1, 6, 1},
        {6, kMax, "Year", 0, 6, kMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.month << "/" << c.year << " " << c.menu << " " << c.index);
        Set(c.month, c.year);
        ChooseIn(c.menu, c.index);
        WithLock(window, [&] {
            EXPECT_EQ(view->month, c.expectMonth);
            EXPECT_EQ(view->year, c.expectYear);
            // The resulting months lie in 1999, 2000, year 1 or year kMax. With the clock set to
            // none of them the view is not following today, so the pulse must be off.
            EXPECT_FALSE(view->thisYearMonth);
            EXPECT_EQ(window->PulseRate(), 0);
        });
        // Each command's Hide is undone by its Show.
        EXPECT_FALSE(window->IsHidden());
    }
    // Goes through all twelve items, restarting from March 2001 each time. For each m but 3 the
    // month has to change, so a result left over from the round before cannot pass.
    for (int32 m = 1; m <= 12; m++) {
        Set(3, 2001);
        ChooseIn("Month", m - 1);
        EXPECT_EQ(WithLock(window, [&] { return view->month; }), m);
    }
}

TEST_F(CalendarWindowTest, TheFirstPulseOnAnotherMonthTurnsThePulseOff)
{
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(WithLock(window, [&] { return window->PulseRate(); }), 1000000);
    // The view still shows December 1999, so the window finds nothing to keep up to date and drops
    // the one second rate it was built with.
    Post(B_PULSE);
    EXPECT_EQ(WithLock(window, [&] { return window->PulseRate(); }), 0);
    // Following today's month, pulses go on.
    ChooseIn("Month", 0);
    const TodaySnapshot today = getTodaySnapshot();
    // January 1999 has just been chosen, so the pulse is still off here. The final check thus
    // shows that the rate came back to one second, not that it was left alone.
    Set(today.month, today.year);
    WithLock(window, [&] { view->Invalidate(); });
    Post(B_PULSE);
    EXPECT_EQ(WithLock(window, [&] { return window->PulseRate(); }), 1000000);
}

TEST_F(CalendarWindowTest, TodaysMonthFollowsAgain)
{
    ASSERT_NE(window, nullptr);
    const TodaySnapshot today = getTodaySnapshot();
    // Starts in another month of today's year, so the choice has to move the view. In May it
    // starts at January and picks index 4; in January it starts at February and picks index 0.
    Set(today.month == 1 ? 2 : 1, today.year);
    ChooseIn("Month", today.month - 1);
    WithLock(window, [&] {
        EXPECT_TRUE(view->thisYearMonth);
        EXPECT_EQ(window->PulseRate(), 1000000);
    });
    // One year on, the month number still matches today's but the year does not. Both have to
    // match for the view to follow today.
    ChooseIn("Year", 0);
    WithLock(window, [&] {
        EXPECT_FALSE(view->thisYearMonth);
        EXPECT_EQ(window->PulseRate(), 0);
    });
}

TEST_F(CalendarWindowTest, HolidaysSwitchAndTheirMark)
{
    ASSERT_NE(window, nullptr);
    // Japanese: marked with the entry unmarked; English: both off.
    const bool first = !newViewShowsHolidays;
    // If new views show holidays, the three choices give off, on, off; if not, they give on, off,
    // on. The mark must equal the view's new state each time. Flipping the mark instead would fail
    // at the first step where the view starts on, because the entry starts unmarked.
    const struct
    {
        bool shows;
        bool marked;
    } steps[] = {{first, first}, {!first, !first}, {first, first}};
    for (const auto& step : steps) {
        ChooseIn("File", 4);
        WithLock(window, [&] {
            EXPECT_EQ(view->showHolidays, step.shows);
            EXPECT_EQ(MenuItemOf(window, "File", 4)->IsMarked(), step.marked);
        });
        EXPECT_FALSE(window->IsHidden());
    }
}

TEST_F(CalendarWindowTest, CommandsWithoutTheirSourceChangeNothing)
{
    ASSERT_NE(window, nullptr);
    const bool shows = WithLock(window, [&] { return view->showHolidays; });
    // Copied into a string of its own, so the later comparison is with the old text and not with
    // the view's current buffer.
    const std::string family = WithLock(window, [&] { return std::string(view->family); });
    Post('holi');
    Post('styl');
    Post('colr');
    WithLock(window, [&] {
        EXPECT_EQ(view->showHolidays, shows);
        EXPECT_EQ(family, view->family);
        // vwColor[2] is the colour expected of a view that no colour command has changed.
        EXPECT_EQ(view->viewColor, vwColor[2]);
    });
    // A "source" that is none of the window's items is no source either.
    BMessage forged('colr');
    // The pointer is valid and not null, so a plain null check would let it through. The window
    // has to recognise the address as one of its own items before using it as one.
    forged.AddPointer("source", &forged);
    window->PostMessage(&forged);
    ASSERT_TRUE(running.Settle());
    EXPECT_EQ(WithLock(window, [&] { return view->viewColor; }), vwColor[2]);
}

TEST_F(CalendarWindowTest, ColorsWithoutHiding)
{
    ASSERT_NE(window, nullptr);
    for (int32 i = 0; i < kColorCount; i++) {
        SCOPED_TRACE(i);
        // Item 0 of the Font menu is Color, and its submenu lists the colours in the order of
        // vwColor, so i serves as index into both.
        BMenuItem* item
            = WithLock(window, [&] { return MenuItemOf(window, "Font", 0)->Submenu()->ItemAt(i); });
        Choose(window, item);
        ASSERT_TRUE(running.Settle());
        WithLock(window, [&] { EXPECT_EQ(view->viewColor, vwColor[i]); });
        EXPECT_FALSE(window->IsHidden());
        // The grid's margin, below the header, shows the colour.
        const rgb_color shown = kit::headless::BackBufferPixel(window, 1, 20 + 40);
        // Row 60 is the 20 of the menu bar plus 40 inside the view. The parts are compared one by
        // one, leaving alpha out.
        EXPECT_EQ(shown.red, vwColor[i].red);
        EXPECT_EQ(shown.green, vwColor[i].green);
        EXPECT_EQ(shown.blue, vwColor[i].blue);
    }
}

TEST_F(CalendarWindowTest, FontMarksExactlyOneStyleAndItsFamily)
{
    ASSERT_NE(window, nullptr);
    // Two families with styles, as the system lists them.
    std::vector<int32> families;
    WithLock(window, [&] {
        // Menu() gives the menu that holds the item, here Font itself, whereas Submenu() would
        // give the list of colours.
        BMenu* font = MenuItemOf(window, "Font", 0)->Menu();
        for (int32 i = 2; i < font->CountItems() && families.size() < 2; i++) {
            // A family without styles is passed over, because the test later takes the last style
            // at CountItems() - 1, which would be -1 for an empty list.
            if (font->SubmenuAt(i) != nullptr && font->SubmenuAt(i)->CountItems() > 0)
                families.push_back(i);
        }
    });
    // One usable family is enough to run the test. With two, the second round also shows that the
    // marks of the first are taken away.
    ASSERT_FALSE(families.empty());
    for (int32 familyIndex : families) {
        SCOPED_TRACE(familyIndex);
        BMenuItem* familyItem = nullptr;
        BMenuItem* styleItem = nullptr;
        WithLock(window, [&] {
            BMenu* font = MenuItemOf(window, "Font", 0)->Menu();
            familyItem = font->ItemAt(familyIndex);
            BMenu* styles = familyItem->Submenu();
            // The last style differs from the first wherever a family has several, so the test
            // does not lean on a first entry that might be picked by default.
            styleItem = styles->ItemAt(styles->CountItems() - 1);
        });
        Choose(window, styleItem);
        ASSERT_TRUE(running.Settle());
        WithLock(window, [&] {
            EXPECT_STREQ(view->family, familyItem->Label());
            EXPECT_STREQ(view->style, styleItem->Label());
            BFont font;
            // The chosen font must reach the timer view too, so it is read back from there and not
            // only from the names the calendar view keeps.
            view->timerView->GetFont(&font);
            font_family family;
            font_style style;
            font.GetFamilyAndStyle(&family, &style);
            EXPECT_STREQ(family, familyItem->Label());

            // Marks are counted over the whole Font menu, each bool adding 0 or 1. Submenu 0 holds
            // the colours and is counted apart from the styles.
            int32 markedStyles = 0, markedFamilies = 0, markedColors = 0;
            BMenu* fontMenu = familyItem->Menu();
            for (int32 i = 0; i < fontMenu->CountItems(); i++) {
                BMenuItem* item = fontMenu->ItemAt(i);
                markedFamilies += item->IsMarked();
                if (BMenu* sub = item->Submenu()) {
                    for (int32 j = 0; j < sub->CountItems(); j++)
                        (i == 0 ? markedColors : markedStyles) += sub->ItemAt(j)->IsMarked();
                }
            }
            EXPECT_EQ(markedStyles, 1);
            EXPECT_EQ(markedFamilies, 1);
            EXPECT_TRUE(familyItem->IsMarked());
            EXPECT_TRUE(styleItem->IsMarked());
            EXPECT_EQ(markedColors, 0);
        });
        EXPECT_FALSE(window->IsHidden());
    }
}

TEST_F(CalendarWindowTest, NewWindowsCascadeAndStartAtTheStartMonth)
{
    ASSERT_NE(window, nullptr);
    // Moves the first window away from the start month. A new window that copied its neighbour
    // would then show March 2005 instead of December 1999.
    Set(3, 2005);
    ChooseIn("File", 3);
    auto windows = RunningCalendarWindows();
    ASSERT_EQ(windows.size(), 2u);
    CalendarWindow* second = windows[1];
    // Each edge lies 20 further right or down than in the first window: 120 becomes 140 and 40
    // becomes 60, with the size unchanged.
    EXPECT_EQ(second->Frame(), BRect(140, 60, 340, 240));
    WithLock(second, [&] {
        EXPECT_EQ(second->calendarView->month, 12);
        EXPECT_EQ(second->calendarView->year, 1999);
    });
    // Closing the second and opening another lands on the same place.
    BMenuItem* close = WithLock(second, [&] { return MenuItemOf(second, "File", 5); });
    Choose(second, close);
    ASSERT_TRUE(running.Settle());
    EXPECT_EQ(RunningCalendarWindows().size(), 1u);
    ChooseIn("File", 3);
    // The list is fetched afresh because the old one still holds the pointer of the closed window,
    // which must not be used any more.
    windows = RunningCalendarWindows();
    ASSERT_EQ(windows.size(), 2u);
    // An offset that counted windows ever opened would put this one at (160, 80). Landing on (140,
    // 60) again shows that closed windows do not add to it.
    EXPECT_EQ(windows[1]->Frame(), BRect(140, 60, 340, 240));
}

TEST_F(CalendarWindowTest, HelpRunsTheEditionsCommand)
{
    ASSERT_NE(window, nullptr);
    // A StyledEdit of the test's own first on PATH notes what it was asked.
    const std::string folder = running.Env().root + "/help";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string noted = folder + "/asked";
    const std::string script = folder + "/StyledEdit";
    FILE* file = fopen(script.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // The script writes to a second name and then renames it. A rename within one folder happens
    // in one step, so the polling below sees either no note or a whole one.
    fprintf(file, "#!/bin/sh\necho \"$@\" > %s.tmp && mv %s.tmp %s\n", noted.c_str(), noted.c_str(),
        noted.c_str());
    fclose(file);
    // fopen creates the file without execute permission, and the shell would not run it as a
    // command.
    chmod(script.c_str(), 0755);
    // The folder goes in front so that this StyledEdit is found first. The old PATH stays behind
    // it because the script still needs mv.
    const std::string path = folder + ":" + getenv("PATH");
    setenv("PATH", path.c_str(), 1);

    ChooseIn("File", 1);
    // The command runs in the background: wait for its note.
    std::string asked;
    WaitUntil([&] {
        if (FILE* in = fopen(noted.c_str(), "r")) {
            char line[256] = {};
            if (fgets(line, sizeof line, in))
                asked = line;
            fclose(in);
        }
        return !asked.empty();
    });
    const std::string expected = std::string(helpCommand).substr(11); // after "StyledEdit "
    // The script sees only its arguments, so the two characters that end the command are cut off.
    // With "StyledEdit x &" the rest after the name is "x &", which becomes "x"; echo adds the
    // line end and fgets keeps it.
    EXPECT_EQ(asked, expected.substr(0, expected.size() - 2) + "\n");
    EXPECT_FALSE(window->IsHidden());
}

TEST_F(CalendarWindowTest, ClosingTheLastWindowEndsTheLoop)
{
    ASSERT_NE(window, nullptr);
    BMenuItem* close = WithLock(window, [&] { return MenuItemOf(window, "File", 5); });
    // Not sent through ChooseIn, which expects the program to settle. Here the loop ends instead,
    // so the test waits for that and does not touch window afterwards.
    Choose(window, close);
    EXPECT_TRUE(running.WaitForEnd());
    EXPECT_EQ(running.app->windowCount.load(), 0);
}

} // namespace
