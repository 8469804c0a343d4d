// Calendar replicants across processes, headless: this test is the program
// the calendars come from (a window with a calendar view and its handle);
// the Shelf program runs as a child process with a virtual screen of its
// own at the same coordinates. A drag here that ends over the Shelf's
// window reaches it through its drop socket.
#include "CalendarSource.h"
#include "CalendarView.h"
#include "Edition.h"
#include "ShelfStore.h"
#include "YYMMDD.h"

#include "app/LocalSocket.h"
#include "app/Message.h"
#include "app/Roster.h"
#include "interface/Dragger.h"
#include "interface/DropChannel.h"
#include "interface/Headless.h"
#include "interface/View.h"
#include "interface/Window.h"

#include "DraggerTesting.h"
#include "DropReply.h"
#include "TempEnv.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace headless = kit::headless;

constexpr const char* kVeldariSignature = "application/x-vnd.Vantuk-Veldari203x86R4";
// The Shelf window's frame, as the program opens it.
constexpr BRect kShelfFrame(360, 80, 839, 379);
// Starts at y 420, below the Shelf window's bottom at 379, so a point over the Shelf is never over
// this program's own window.
constexpr BRect kSourceFrame(40, 420, 259, 619);

// A file that cannot be opened gives an empty string, so this can be used freely in failure
// messages.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The Shelf gets no arguments, only the environment this process passes on through execl, and both
// sides then meet at the store under base. The test sees the child from outside only: through its
// socket, its saved file, its stderr and its exit status.
class ShelfProcessTest : public ::testing::Test
{
protected:
    // The archives name their library by signature. An unregistered one is answered with
    // B_NAME_NOT_FOUND, as RefusesBadDropsAndKeepsRunning shows, so both are recorded before a
    // Shelf starts.
    void SetUp() override
    {
        // What the two programs record when they start.
        ASSERT_EQ(kit::RegisterSignature(app_signature, CALENDAR_LIBRARY), B_OK);
        ASSERT_EQ(kit::RegisterSignature(kVeldariSignature, VELDARI_LIBRARY), B_OK);
    }
    void TearDown() override
    {
        StopShelf(SIGTERM);
        if (source != nullptr) {
            source->Lock();
            source->Quit();
        }
    }

    void StartShelf()
    {
        // Each start writes to a file of its own, shelf1.err and then shelf2.err, so a message
        // found after a restart comes from the new run.
        errors = base + "/shelf" + std::to_string(++starts) + ".err";
        shelf = fork();
        ASSERT_GE(shelf, 0);
        if (shelf == 0) {
            std::freopen(errors.c_str(), "w", stderr);
            execl(SHELF_PROGRAM, SHELF_PROGRAM, static_cast<char*>(nullptr));
            // Reached only if execl failed. ShelfRunning then turns false and ends the wait below
            // early.
            _exit(127);
        }
        // Ready once its socket answers for a point inside its window.
        kit::DropTarget target;
        bool running = true;
        ASSERT_TRUE(WaitUntil([&] {
            running = ShelfRunning();
            return !running || kit::DropChannel::FindTarget(BPoint(500, 200), &target);
        })) << "Shelf never listened";
        ASSERT_TRUE(running) << ReadFile(errors);
        socket = target.socketPath;
        // The path holds the child's process id, which shows that the answer came from this Shelf
        // and not from another one or one killed before.
        EXPECT_NE(socket.find(std::to_string(shelf)), std::string::npos);
    }
    void StopShelf(int signal)
    {
        // Covers both no child and a failed fork. kill with 0 would signal the whole process
        // group, and with -1 every process it may reach. Since shelf is set to 0 at the end,
        // TearDown can call this again after a test has stopped the Shelf itself.
        if (shelf <= 0)
            return;
        kill(shelf, signal);
        int status = 0;
        waitpid(shelf, &status, 0);
        shelf = 0;
    }
    bool ShelfRunning()
    {
        int status = 0;
        // With WNOHANG, waitpid gives 0 while the child lives, its id once when it has ended, and
        // -1 after that. Only 0 counts as running, so repeated calls stay right after the child
        // was reaped.
        return shelf > 0 && waitpid(shelf, &status, WNOHANG) == 0;
    }
    // Waits until the Shelf's saved file holds count replicants.
    bool WaitSaved(int32 count, BMessage* contents)
    {
        const ShelfStore store(base + "/state/kit/Shelf/replicants");
        // A failed Load just means another try, since the file may not be there yet. The count
        // must match exactly: for 2, index 1 is found and index 2 is absent. The last load stays
        // in contents for the caller.
        return WaitUntil([&] {
            BMessage archive;
            return store.Load(contents) == B_OK
                && contents->FindMessage("replicant", count - 1, &archive) == B_OK
                && !contents->HasMessage("replicant", count);
        });
    }

    CalendarView* OpenSource(int32 month, int32 year)
    {
        return OpenCalendarSource(&source, kSourceFrame, "Calendar", month, year);
    }

    TempEnv env;
    const std::string base = env.root;
    std::string errors;
    std::string socket;
    pid_t shelf = 0;
    int starts = 0;
    BWindow* source = nullptr;
};

TEST_F(ShelfProcessTest, BothEditionsReachTheShelfAndSurviveItsRestart)
{
    StartShelf();
    CalendarView* original = OpenSource(6, 1999);
    // The window is already shown, so the view is changed under its lock.
    source->Lock();
    original->viewColor = {255, 128, 128, 0};
    original->showHolidays = true;
    original->Invalidate();
    source->Unlock();

    // The drag: from the handle to a point over the Shelf's window.
    const BPoint handle = Handle(kSourceFrame);
    headless::Drag(int(handle.x), int(handle.y), 420, 340);
    ASSERT_TRUE(headless::WaitIdle());
    BMessage saved;
    ASSERT_TRUE(WaitSaved(1, &saved)) << ReadFile(errors);
    BMessage first;
    ASSERT_EQ(saved.FindMessage("replicant", 0, &first), B_OK);
    int32 month = 0, year = 0;
    // Colour parts are archived as signed bytes, so the red of 255 set above reads back as -1.
    int8 red = 0;
    bool holidays = false;
    EXPECT_EQ(first.FindInt32("month", &month), B_OK);
    EXPECT_EQ(first.FindInt32("year", &year), B_OK);
    EXPECT_EQ(first.FindInt8("vc_red", &red), B_OK);
    EXPECT_EQ(first.FindBool("showHolidays", &holidays), B_OK);
    EXPECT_EQ(month, 6);
    EXPECT_EQ(year, 1999);
    EXPECT_EQ(red, -1);
    EXPECT_TRUE(holidays);
    BRect frame;
    // The frame is in the Shelf window's coordinates: left is 420 - 3 - 360 = 57 and bottom is 340
    // + 3 - 80 = 263. Left and bottom are checked because the handle sits in that corner of the
    // view.
    ASSERT_EQ(first.FindRect("_frame", &frame), B_OK);
    // Its handle under the release point, in the Shelf's window.
    EXPECT_EQ(frame.left, 420 - 3 - kShelfFrame.left);
    EXPECT_EQ(frame.bottom, 340 + 3 - kShelfFrame.top);
    // This program keeps its own view.
    source->Lock();
    EXPECT_EQ(original->Window(), source);
    source->Unlock();

    // The Japanese edition's view, following today: its archive is the
    // English one with that edition's class name and signature.
    BMessage veldari;
    {
        const TodaySnapshot today = getTodaySnapshot();
        CalendarView view(BRect(0, 0, 199, 179), "CalendarView", today.month, today.year);
        view.Archive(&veldari, true);
    }
    // RemoveName clears every entry, so the two adds give index 0 the base class and index 1 the
    // derived one. The check on the saved archive reads index 1 for that reason.
    veldari.RemoveName("class");
    veldari.AddString("class", "CalendarView");
    veldari.AddString("class", "CalendarViewJ");
    veldari.ReplaceString("add_on", kVeldariSignature);
    EXPECT_EQ(kit::DropChannel::Deliver(socket, veldari, BPoint(650, 150), BPoint(10, 10)), B_OK);
    ASSERT_TRUE(WaitSaved(2, &saved)) << ReadFile(errors);
    BMessage second;
    ASSERT_EQ(saved.FindMessage("replicant", 1, &second), B_OK);
    const char* className = nullptr;
    EXPECT_EQ(second.FindString("class", 1, &className), B_OK);
    EXPECT_STREQ(className, "CalendarViewJ");

    // Killed without a chance to clean up, then started again.
    StopShelf(SIGKILL);
    StartShelf();
    EXPECT_NE(ReadFile(errors).find("restored 2 of 2 replicants"), std::string::npos)
        << ReadFile(errors);
}

TEST_F(ShelfProcessTest, RefusesBadDropsAndKeepsRunning)
{
    StartShelf();
    BMessage unknown;
    unknown.AddString("class", "CalendarView");
    unknown.AddString("add_on", "application/x-vnd.Nobody-Nothing");
    unknown.AddRect("_frame", BRect(0, 0, 99, 99));
    EXPECT_EQ(kit::DropChannel::Deliver(socket, unknown, BPoint(500, 200), BPoint(0, 0)),
        B_NAME_NOT_FOUND);
    // The point (5, 5) lies outside the Shelf's frame, so the same status comes back here for the
    // place.
    BMessage anything;
    anything.AddString("class", "CalendarView");
    EXPECT_EQ(
        kit::DropChannel::Deliver(socket, anything, BPoint(5, 5), BPoint(0, 0)), B_NAME_NOT_FOUND)
        << "no shelf there";

    // The cases fail at different stages: bytes that are no frame, a proper frame whose payload is
    // no message, and a header that announces too much.
    const struct
    {
        std::string bytes;
        status_t status;
    } frames[] = {
        {"garbage that is no frame at all", B_BAD_DATA},
        {kit::DropChannel::EncodeFrame(kit::drop::kDeliver, std::string(40, '\x7f')), B_BAD_DATA},
        {OversizedHeader(), B_BAD_VALUE},
    };
    for (const auto& frame : frames) {
        std::string reply;
        // The result of the exchange is not checked, because the status inside the reply is what
        // counts.
        kit::DropChannel::Exchange(socket, frame.bytes, &reply, 2000000);
        EXPECT_EQ(ReplyStatus(reply), frame.status);
        EXPECT_TRUE(ShelfRunning());
    }
    kit::DropTarget target;
    EXPECT_TRUE(kit::DropChannel::FindTarget(BPoint(500, 200), &target)) << "still serving";
    EXPECT_TRUE(ShelfRunning());
    EXPECT_NE(ReadFile(errors).find("refused"), std::string::npos);
}

TEST_F(ShelfProcessTest, ASecondShelfOnTheStoreSaysSoAndEnds)
{
    StartShelf();
    const std::string secondErrors = base + "/second.err";
    const pid_t second = fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        std::freopen(secondErrors.c_str(), "w", stderr);
        execl(SHELF_PROGRAM, SHELF_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    // The second child is not held in shelf, so TearDown would not stop it. If the wait runs out,
    // it is killed and reaped here before the test fails.
    if (!WaitUntil([&] { return waitpid(second, &status, WNOHANG) != 0; })) {
        kill(second, SIGKILL);
        waitpid(second, &status, 0);
        FAIL() << "the second Shelf kept running";
    }
    // Exit status 1 is the program's own refusal; a failed execl would give 127, and a crash would
    // not count as an exit.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(ReadFile(secondErrors).find("another Shelf is running"), std::string::npos)
        << ReadFile(secondErrors);
    EXPECT_TRUE(ShelfRunning());
}

TEST_F(ShelfProcessTest, AFifoAsTheStoreDoesNotKeepTheShelfWaiting)
{
    std::filesystem::create_directories(base + "/state/kit/Shelf");
    chmod((base + "/state/kit").c_str(), 0700);
    chmod((base + "/state/kit/Shelf").c_str(), 0700);
    ASSERT_EQ(mkfifo((base + "/state/kit/Shelf/replicants").c_str(), 0600), 0);
    // A Shelf stuck opening the FIFO would never answer on its socket, so the wait in StartShelf
    // would run out and fail instead of hanging.
    StartShelf(); // listens once its window is up
    EXPECT_NE(ReadFile(errors).find("not a regular file"), std::string::npos) << ReadFile(errors);
}

} // namespace
