// What a calendar view tells assistive technology: the month as a table of
// weekday headings and 42 cells naming whole dates, marks on weekends,
// holidays and today; parts of another month (or none) read as gone; and a
// change of month reported once, to a sink that stands in for the bus.
#include "CalendarGraphics.h"
#include "CalendarView.h"
#include "Edition.h"
#include "ShownView.h"
#include "YYMMDD.h"

#include "interface/Accessible.h"

#include <gtest/gtest.h>

#include <climits>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using kit::AccessibleNode;
using kit::AccessibleRef;
using kit::AccessibleRole;
using kit::AccessibleState;

class RecordingSink : public kit::AccessibleSink
{
public:
    void WindowsChanged() override { }
    void WindowActivated(BWindow*, bool) override { }
    void FocusChanged(BWindow*, AccessibleRef) override { }
    void NodeChanged(BWindow*, AccessibleRef node, bool announce) override
    {
        std::lock_guard lock(mutex);
        changes.push_back({node, announce});
    }
    void MenuChanged(BWindow*, BView*, bool, int32) override { }
    void ViewGone(BView*) override { }

    struct Change
    {
        AccessibleRef node;
        bool announce;
    };
    std::mutex mutex;
    std::vector<Change> changes;
};

AccessibleNode Describe(const BView* view, int32 part)
{
    AccessibleNode node;
    view->DescribeAccessible(part, &node);
    return node;
}

class CalendarAccessible : public testing::Test
{
protected:
    CalendarAccessible()
        : view(new CalendarView(BRect(0, 0, 200, 160), "CalendarView", 12, 1999))
        , shown(view)
    { }

    // The view's table (its child that is a part), read with the window locked.
    AccessibleRef Grid()
    {
        AccessibleRef grid;
        shown.Locked([&] {
            for (const AccessibleRef& child : Describe(view, AccessibleRef::kWhole).children) {
                if (child.part != AccessibleRef::kWhole)
                    grid = child;
            }
        });
        return grid;
    }

    CalendarView* view;
    ShownView shown;
};

TEST_F(CalendarAccessible, MonthIsATableOfHeadingsAndNamedDays)
{
    const AccessibleRef grid = Grid();
    ASSERT_EQ(grid.view, view);
    shown.Locked([&] {
        view->showHolidays = true;
        const AccessibleNode whole = Describe(view, AccessibleRef::kWhole);
        EXPECT_EQ(whole.role, AccessibleRole::Calendar);
        const AccessibleNode table = Describe(view, grid.part);
        EXPECT_EQ(table.role, AccessibleRole::Table);
        EXPECT_EQ(table.name, whole.name);
        EXPECT_EQ(table.rows, 6);
        EXPECT_EQ(table.columns, 7);
        ASSERT_EQ(table.children.size(), 7u + 42u);

        for (int32 k = 0; k < 7; ++k) {
            const AccessibleNode heading = Describe(view, table.children[k].part);
            EXPECT_EQ(heading.role, AccessibleRole::ColumnHeader);
            EXPECT_EQ(heading.name, Daynames[k]);
        }
        // 1 December 1999 is a Wednesday: cells 3 to 33 hold the days.
        std::set<std::string> names;
        for (int32 cell = 0; cell < 42; ++cell) {
            SCOPED_TRACE(cell);
            const AccessibleNode node = Describe(view, table.children[7 + cell].part);
            EXPECT_EQ(node.role, AccessibleRole::TableCell);
            const int32 day = cell - 2;
            if (day < 1 || day > 31) {
                EXPECT_EQ(node.name, "");
                EXPECT_FALSE(node.hasText);
                continue;
            }
            char expect[kHeaderTextSize] = {};
            FormatSpokenDay(expect, day, 12, 1999, cell % 7);
            EXPECT_EQ(node.name, expect);
            EXPECT_EQ(node.text, std::to_string(day));
            names.insert(node.name);
            const bool weekend = cell % 7 == 0 || cell % 7 == 6;
            EXPECT_EQ(node.description.find(spokenWeekend) != std::string::npos, weekend);
            // The Emperor's Birthday is the one holiday of December 1999.
            EXPECT_EQ(node.description.find(spokenHoliday) != std::string::npos, day == 23);
            // The cells tile the grid the view draws.
            EXPECT_EQ(node.frame.left, view->cellWidth * (cell % 7) + view->daysView->left);
            EXPECT_EQ(node.frame.top, view->cellHeight * (cell / 7) + view->daysView->top);
        }
        EXPECT_EQ(names.size(), 31u);
    });
}

TEST_F(CalendarAccessible, PartsOfAnotherMonthOrNoneReadAsGone)
{
    const AccessibleRef grid = Grid();
    shown.Locked([&] {
        view->month = 1;
        view->year = 2000;
        view->Invalidate();
    });
    const int32 cases[] = {grid.part, grid.part - 1, -2, INT_MIN, INT_MAX, 0, 63};
    shown.Locked([&] {
        for (int32 part : cases) {
            SCOPED_TRACE(part);
            const AccessibleNode node = Describe(view, part);
            EXPECT_TRUE(node.Has(AccessibleState::Defunct));
            EXPECT_TRUE(node.children.empty());
        }
    });
    // The new month is a new table, read as any.
    const AccessibleRef now = Grid();
    EXPECT_NE(now.part, grid.part);
    shown.Locked([&] {
        char expect[kHeaderTextSize] = {};
        FormatSpokenMonth(expect, 1, 2000);
        EXPECT_EQ(Describe(view, now.part).name, expect);
    });
}

TEST_F(CalendarAccessible, MonthChangeIsReportedOnceAndTheClockNever)
{
    RecordingSink sink;
    kit::SetAccessibleSink(&sink);
    shown.Locked([&] {
        view->month = 1;
        view->year = 2000;
        view->Invalidate();
        view->timerView->Pulse();
    });
    kit::SetAccessibleSink(nullptr);
    std::lock_guard lock(sink.mutex);
    ASSERT_EQ(sink.changes.size(), 1u);
    EXPECT_EQ(sink.changes[0].node, (AccessibleRef{view}));
    EXPECT_TRUE(sink.changes[0].announce);
}

} // namespace
