// The File, Month and Year tables of the edition and what ReadMenu builds
// from them and from tables of other shapes.
#include "CalendarWindow.h"

#include "app/AppDefs.h"
#include "app/Application.h"
#include "app/Message.h"
#include "interface/Menu.h"
#include "interface/MenuItem.h"
#include "interface/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One expected menu row: the label is compared as text, the command with the `what` of the item's
// message. The lists carry no terminator row, so a list's size is also the number of items the
// menu must have.
struct Entry
{
    const char* label;
    uint32 command;
};

#if defined(EDITION_JA)
// The edition is chosen at compile time. Both branches list the same commands in the same order
// and differ only in the labels, so a command added to one must be added to the other.
const std::vector<Entry> kFile = {{"Veldari について", '_ABR'}, {"Help", 'help'},
    {"年月の変更", 'mmyy'}, {"新しく開く", 'xnew'}, {"祝日表示", 'holi'}, {"閉じる", 'xcls'}};
const std::vector<Entry> kMonth = {{"１月", 'xjan'}, {"２月", 'xfeb'}, {"３月", 'xmar'},
    {"４月", 'xapr'}, {"５月", 'xmay'}, {"６月", 'xjun'}, {"７月", 'xjul'}, {"８月", 'xaug'},
    {"９月", 'xsep'}, {"１０月", 'xoct'}, {"１１月", 'xnov'}, {"１２月", 'xdec'}};
const std::vector<Entry> kYear = {{"来年", 'xnxt'}, {"去年", 'xprv'}};
#else
const std::vector<Entry> kFile
    = {{"About Calendar", '_ABR'}, {"Help", 'help'}, {"Change Year,Month", 'mmyy'}, {"New", 'xnew'},
        {"Show Japanese Holidays", 'holi'}, {"Close", 'xcls'}};
const std::vector<Entry> kMonth = {{"January", 'xjan'}, {"Feburary", 'xfeb'}, {"March", 'xmar'},
    {"April", 'xapr'}, {"May", 'xmay'}, {"June", 'xjun'}, {"July", 'xjul'}, {"August", 'xaug'},
    {"September", 'xsep'}, {"October", 'xoct'}, {"November", 'xnov'}, {"December", 'xdec'}};
const std::vector<Entry> kYear = {{"Next", 'xnxt'}, {"Prev", 'xprv'}};
#endif

// An application and a window to build menus for; neither runs.
class ReadMenuTest : public testing::Test
{
protected:
    // Members are built in the order they are declared, so the application object already exists
    // when the window is made.
    ReadMenuTest()
        : app("application/x-vnd.test-shell-menus")
        , window(new BWindow(BRect(10, 10, 100, 100), "menus", B_TITLED_WINDOW, 0))
    { }
    // Quit needs the window locked and destroys it, so there is no delete. This body runs before
    // the members go, which means the application outlives its window.
    ~ReadMenuTest() override
    {
        window->Lock();
        window->Quit();
    }

    BApplication app;
    BWindow* window;
};

TEST_F(ReadMenuTest, TablesInOrderWithTheirCommands)
{
    const struct
    {
        const char* name;
        const XMenuItem* table;
        const std::vector<Entry>& expected;
    } tables[]
        = {{"File", xFileMenu, kFile}, {"Month", xMonthMenu, kMonth}, {"Year", xYearMenu, kYear}};
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        BMenu menu(t.name);
        // ReadMenu is given no length; it has to find the end from the table's own last row.
        ReadMenu(t.table, &menu, window);
        // This must stop the test on a mismatch, because the loop below indexes the expected list
        // by the menu's item count.
        ASSERT_EQ(menu.CountItems(), static_cast<int32>(t.expected.size()));
        for (int32 i = 0; i < menu.CountItems(); i++) {
            SCOPED_TRACE(i);
            BMenuItem* item = menu.ItemAt(i);
            EXPECT_STREQ(item->Label(), t.expected[i].label);
            ASSERT_NE(item->Message(), nullptr);
            EXPECT_EQ(item->Message()->what, t.expected[i].command);
            // Starts at 1 so that the check for 0 passes only if Shortcut really wrote to it.
            uint32 modifiers = 1;
            EXPECT_EQ(item->Shortcut(&modifiers), 0);
            EXPECT_EQ(modifiers, 0u);
            EXPECT_FALSE(item->IsMarked());
            EXPECT_FALSE(item->IsSeparator());
            EXPECT_EQ(item->Submenu(), nullptr);

            // Only the year/month entry carries the window and goes to the
            // application; the others keep the default target.
            void* pointer = nullptr;
            const bool mmyy = t.expected[i].command == 'mmyy';
            // Compares two truths, so it fails both when the 'mmyy' item lacks the pointer and
            // when another item carries one.
            EXPECT_EQ(item->Message()->FindPointer("window", &pointer) == B_OK, mmyy);
            BLooper* looper = nullptr;
            BHandler* target = item->Target(&looper);
            if (mmyy) {
                EXPECT_EQ(pointer, window);
                EXPECT_EQ(target, &app);
            } else {
                EXPECT_NE(target, &app);
            }
        }
    }
}

TEST_F(ReadMenuTest, EmptyTableAndSeparator)
{
    // A null label ends a table, so a table holding just that row adds nothing to the menu.
    const XMenuItem empty[] = {{nullptr, 0, 0}};
    BMenu none("none");
    ReadMenu(empty, &none, window);
    EXPECT_EQ(none.CountItems(), 0);

    // An empty label is not the end but a separator. These four rows therefore give three items:
    // "One", a separator and "Two".
    const XMenuItem withSeparator[]
        = {{"One", 'one1', 0}, {"", 0, 0}, {"Two", 'two2', 't'}, {nullptr, 0, 0}};
    BMenu menu("sep");
    ReadMenu(withSeparator, &menu, window);
    ASSERT_EQ(menu.CountItems(), 3);
    EXPECT_FALSE(menu.ItemAt(0)->IsSeparator());
    EXPECT_TRUE(menu.ItemAt(1)->IsSeparator());
    EXPECT_STREQ(menu.ItemAt(2)->Label(), "Two");
    // The third field of a row comes back as the item's shortcut character.
    EXPECT_EQ(menu.ItemAt(2)->Shortcut(), 't');
}

TEST(CommandCodes, FourCharactersMostSignificantFirst)
{
    // The value of a four-character constant is left to the implementation, so it is pinned here:
    // x, j, a, n are 0x78, 0x6A, 0x61, 0x6E, with the first character in the highest byte.
    EXPECT_EQ(static_cast<uint32>(kJanuaryCommand), 0x786A616Eu);
    // Months count from 1 and the table from 0, so row 0 must give 1 and row 11 must give 12.
    for (int32 m = 1; m <= 12; m++)
        EXPECT_EQ(MonthOfCommand(xMonthMenu[m - 1].command), m);
    // 0 is the answer for a command that is no month, even one that looks alike, such as 'xnxt'.
    EXPECT_EQ(MonthOfCommand('xnxt'), 0);
    EXPECT_EQ(MonthOfCommand(0), 0);
}

TEST(ColorTable, EightPastels)
{
    // Names and colours share one index, so both arrays must keep the same order. With a smaller
    // kColorCount the eight initialisers would not compile; with a larger one the extra names
    // would be null.
    const char* names[kColorCount]
        = {"White", "Red", "Green", "Blue", "Cyan", "Magenta", "Yellow", "Gray"};
    const rgb_color colors[kColorCount]
        = {{255, 255, 255, 0}, {255, 128, 128, 0}, {128, 255, 128, 0}, {192, 192, 255, 0},
            {128, 255, 255, 0}, {255, 128, 255, 0}, {255, 255, 128, 0}, {200, 200, 200, 0}};
    for (int32 i = 0; i < kColorCount; i++) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(colorNames[i], names[i]);
        EXPECT_EQ(vwColor[i], colors[i]);
    }
}

} // namespace
