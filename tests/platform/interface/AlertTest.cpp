// Alerts: Go() waits for a button and answers its index, from any thread,
// while other windows keep running; the text wraps; the widths follow the
// width style.
#include "interface/Alert.h"

#include "ControlsTesting.h"
#include "Waiting.h"
#include "interface/AlertView.h"
#include "interface/Button.h"
#include "interface/TextWrap.h"

#include <gtest/gtest.h>

#include <cmath>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

namespace {

using kit::testing::RecordingWindow;

// The on-screen centre of the alert's button, once the alert is up.
BPoint ButtonCenter(BAlert* alert, int32 index)
{
    // The button belongs to a running window, so its place is read under that window's lock. The
    // alert must still be unanswered, as Go() deletes it afterwards.
    alert->Lock();
    BButton* button = alert->ButtonAt(index);
    BRect r = button->ConvertToScreen(button->Bounds());
    alert->Unlock();
    // Rounded down to whole pixels: edges at 10 and 85 have their middle at 47.5 and give 47.
    return BPoint(std::floor((r.left + r.right) / 2), std::floor((r.top + r.bottom) / 2));
}

// Windows are told apart by title alone, so an alert under test needs a title that no other
// visible window has.
bool AlertShown(const char* title)
{
    for (const auto& info : kit::headless::Windows())
        if (info.title == title && !info.hidden)
            return true;
    return false;
}

// Polls the screen rather than WaitIdle: a window blocked in Go() never
// becomes idle until the alert is answered.
void WaitShown(const char* title)
{
    // The outcome of the wait is dropped, so a caller learns only from its next steps whether the
    // alert came up.
    WaitUntil([&] { return AlertShown(title); });
}

TEST(AlertTest, GoAnswersThePressedButton)
{
    // Each round needs an alert of its own, since answering one deletes it.
    for (int32 pressed = 0; pressed < 3; pressed++) {
        SCOPED_TRACE(pressed);
        auto* alert = new BAlert("Question", "Keep the changes?", "Cancel", "Discard", "Keep");
        // Go() blocks its caller, so it gets a thread while this one plays the user. The async
        // policy matters: a deferred call would not start before get(), and no alert would ever
        // appear to be clicked.
        auto result = std::async(std::launch::async, [alert] { return alert->Go(); });
        WaitShown("Question");
        BPoint c = ButtonCenter(alert, pressed);
        kit::headless::Click(c.x, c.y);
        ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(result.get(), pressed);
        EXPECT_FALSE(AlertShown("Question")) << "Go deletes the alert";
    }
}

TEST(AlertTest, EnterPressesTheLastButton)
{
    auto* alert = new BAlert("About", "Calendar\nVersion 2.03 for BeOS R4\n\nBy its authors", "OK",
        nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
    // The buttons are looked at before Go() starts, because once the alert is answered the pointer
    // is no longer valid.
    alert->Lock();
    EXPECT_EQ(alert->CountButtons(), 1);
    EXPECT_TRUE(alert->ButtonAt(0)->IsDefault());
    alert->Unlock();
    auto result = std::async(std::launch::async, [alert] { return alert->Go(); });
    WaitShown("About");
    kit::headless::KeyPress(B_ENTER);
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The last button is also the only one here, so its index is 0.
    EXPECT_EQ(result.get(), 0);
}

TEST(AlertTest, KeysAnswerAsTheirButtons)
{
    // A null label leaves its button out. The expected value is the index Go() returns, except -2,
    // which marks the key that must not answer at all.
    const struct
    {
        const char* name;
        const char* buttons[3];
        uint32 key;
        int32 expected;
    } rows[] = {
        {"escape cancels", {"Cancel", "Discard", "Keep"}, B_ESCAPE, 0},
        {"escape on the only button", {"OK", nullptr, nullptr}, B_ESCAPE, 0},
        {"enter on the default", {"Cancel", "Discard", "Keep"}, B_ENTER, 2},
        {"other keys do nothing", {"Cancel", "OK", nullptr}, 'x', -2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto* alert = new BAlert("Keys", "Which?", row.buttons[0], row.buttons[1], row.buttons[2]);
        auto result = std::async(std::launch::async, [alert] { return alert->Go(); });
        WaitShown("Keys");
        kit::headless::KeyPress(row.key);
        // Here 100 ms without an answer is taken as the key being ignored. Escape then presses
        // Cancel, index 0, so that the thread ends and the alert is gone before the next row opens
        // one with the same title.
        if (row.expected == -2) {
            EXPECT_EQ(result.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
            kit::headless::KeyPress(B_ESCAPE);
            ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
            EXPECT_EQ(result.get(), 0);
            continue;
        }
        ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(result.get(), row.expected);
    }
}

// A view that counts its pulses and shows their count: white on odd ones,
// black on even ones.
class Pulser : public BView
{
public:
    // B_PULSE_NEEDED asks for the Pulse() calls and B_WILL_DRAW for the Draw() calls; the tests
    // need both.
    Pulser()
        : BView(BRect(0, 0, 20, 20), "pulser", B_FOLLOW_NONE, B_WILL_DRAW | B_PULSE_NEEDED)
    { }
    // Counts first and then asks for a redraw, so Draw() picks its colour from the new count: the
    // first pulse gives white, the second black.
    void Pulse() override
    {
        pulses++;
        Invalidate();
    }
    void Draw(BRect) override
    {
        SetHighColor(pulses % 2 ? rgb_color{255, 255, 255, 255} : rgb_color{0, 0, 0, 255});
        FillRect(Bounds());
    }
    void MouseDown(BPoint) override { mouseDowns++; }
    // The counters are written in the window's thread and read by the test's, hence atomic.
    std::atomic<int> pulses{0};
    std::atomic<int> mouseDowns{0};
};

// A window that asks an alert when told to, in its own thread.
class AskingWindow : public RecordingWindow
{
public:
    // The frame starts at 50, 50, so a Pulser in the window's corner covers the screen point 60,
    // 60, where a test below clicks and reads the pixel.
    AskingWindow()
        : RecordingWindow(BRect(50, 50, 249, 149), "Asking")
    { }
    void MessageReceived(BMessage* message) override
    {
        if (message->what == 'ask ') {
            // The flag and the alert's pointer are both stored before Go() puts the alert on
            // screen, so a test that has seen the alert can rely on them.
            asking = true;
            auto* alert = new BAlert("From a window", "Go on?", "No", "Yes");
            alertWindow = alert;
            BMessage answer('answ');
            // The handler stays in this call until a button is pressed. The recorded message then
            // carries the index over to the test's thread, and from here on the stored pointer
            // must not be used.
            answer.AddInt32("which", alert->Go());
            recorder.Add(answer);
            return;
        }
        RecordingWindow::MessageReceived(message);
    }
    // Presses button `index` of the alert it asked; what its Go returned
    // (-2 when nothing came back).
    int32 Answer(int32 index)
    {
        // Works only while the alert is up, as it reads the button's place through the stored
        // pointer.
        BPoint c = ButtonCenter(alertWindow.load(), index);
        kit::headless::Click(c.x, c.y);
        BMessage answer;
        // No button has the index -2, so a lost answer cannot pass for a press.
        int32 which = -2;
        if (recorder.WaitFor('answ', 10000000, &answer))
            answer.FindInt32("which", &which);
        return which;
    }
    std::atomic<bool> asking{false};
    std::atomic<BAlert*> alertWindow{nullptr};
};

TEST(AlertTest, GoFromAWindowThreadLeavesOtherWindowsRunning)
{
    auto* other = new RecordingWindow(BRect(400, 50, 599, 149), "Pulsing");
    auto* pulser = new Pulser();
    other->AddChild(pulser);
    other->Show();
    // Once shown, the window runs in its own thread, so changing it from here takes its lock.
    other->Lock();
    // The rate is in microseconds: 20000 asks for a pulse every 20 ms, or 50 a second.
    other->SetPulseRate(20000);
    other->Unlock();
    auto* asking = new AskingWindow();
    asking->Show();
    kit::headless::WaitIdle();

    asking->PostMessage('ask ');
    WaitShown("From a window");
    ASSERT_TRUE(asking->asking.load());
    // The asking thread is stuck in Go(); the other window still pulses.
    int before = pulser->pulses.load();
    // Three more are asked for, so a pulse already under way when the count was read is not
    // enough.
    EXPECT_TRUE(WaitUntil([&] { return pulser->pulses.load() >= before + 3; }));

    // The waiting window does not hold up WaitIdle.
    EXPECT_TRUE(kit::headless::WaitIdle(5000));
    // Yes is button 1. Answering also lets the asking thread out of Go() before its window is
    // closed.
    EXPECT_EQ(asking->Answer(1), 1);
    asking->Close();
    other->Close();
}

// Unlike in the test above, the pulser sits in the very window whose thread is inside Go(), so its
// pulses and its drawing must be served from within that wait.
TEST(AlertTest, AWindowWaitingInGoKeepsDrawingAndPulsing)
{
    auto* asking = new AskingWindow();
    auto* pulser = new Pulser();
    asking->AddChild(pulser);
    asking->Show();
    asking->Lock();
    asking->SetPulseRate(20000);
    asking->Unlock();
    kit::headless::WaitIdle();

    asking->PostMessage('ask ');
    WaitShown("From a window");
    // Input to the waiting window is not for now; its pulses are.
    kit::headless::Click(60, 60);
    const int before = pulser->pulses.load();
    EXPECT_TRUE(WaitUntil([&] { return pulser->pulses.load() >= before + 3; }));
    // And what they draw reaches the screen: the square turns both ways.
    bool white = false, black = false;
    // The two flags gather what successive polls see, as no single poll can find both colours. The
    // red channel is enough to tell white from black.
    EXPECT_TRUE(WaitUntil([&] {
        const rgb_color c = kit::headless::Pixel(60, 60);
        white |= c.red == 255;
        black |= c.red == 0;
        return white && black;
    }));
    EXPECT_EQ(asking->Answer(0), 0);
    // With Go() over, the window is given time to handle whatever was held back, so a click that
    // had merely been postponed would be counted by now.
    kit::headless::WaitIdle();
    EXPECT_EQ(pulser->mouseDowns.load(), 0) << "the click went nowhere, then or later";
    asking->Close();
}

TEST(AlertTest, ButtonWidthsFollowTheStyle)
{
    struct Row
    {
        button_width style;
        const char* name;
    } const rows[] = {
        {B_WIDTH_AS_USUAL, "as usual"},
        {B_WIDTH_FROM_WIDEST, "from widest"},
        {B_WIDTH_FROM_LABEL, "from label"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One long label between two short ones makes the three styles give different patterns of
        // widths.
        auto* alert = new BAlert("w", "Text", "A", "A much longer label", "OK", row.style);
        alert->Lock();
        float a = alert->ButtonAt(0)->Bounds().Width();
        float b = alert->ButtonAt(1)->Bounds().Width();
        float ok = alert->ButtonAt(2)->Bounds().Width();
        // The buttons lie right to left from the last one, inside the alert.
        EXPECT_LT(alert->ButtonAt(0)->Frame().right, alert->ButtonAt(1)->Frame().left);
        EXPECT_LT(alert->ButtonAt(1)->Frame().right, alert->ButtonAt(2)->Frame().left);
        EXPECT_LE(alert->ButtonAt(2)->Frame().right, alert->Bounds().right);
        // As usual, short labels share a width of at least 74 and a longer one widens its own
        // button alone. From the widest, all are equal. From the label, a one-letter button falls
        // below 74.
        switch (row.style) {
        case B_WIDTH_AS_USUAL:
            EXPECT_GE(a, 74);
            EXPECT_EQ(a, ok);
            EXPECT_GT(b, a);
            break;
        case B_WIDTH_FROM_WIDEST:
            EXPECT_EQ(a, b);
            EXPECT_EQ(b, ok);
            break;
        case B_WIDTH_FROM_LABEL:
            EXPECT_LT(a, 74);
            EXPECT_GT(b, ok);
            break;
        }
        // Go() was never called, so nothing else would delete this alert. Quit() is called with
        // the window locked.
        alert->Quit();
    }
}

TEST(TextWrapTest, BreaksAtSpacesBetweenCjkAndInsideOverlongWords)
{
    // Every byte is 1 wide: the limits below are in bytes.
    auto measure = [](const char*, int32 n) { return float(n); };
    // In the first row "one two" is 7 bytes and just fits a width of 7; the space at the break is
    // dropped. Two newlines in a row keep an empty line between them, and empty text still gives
    // one line.
    struct Row
    {
        const char* text;
        float width;
        std::vector<std::string> lines;
    } const rows[] = {
        {"one two three", 7, {"one two", "three"}},
        {"one two three", 100, {"one two three"}},
        {"line\n\nafter", 100, {"line", "", "after"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"日本語の文", 6, {"日本", "語の", "文"}}, // 3 bytes a character
        {"", 10, {""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(kit::WrapText(row.text, row.width, measure), row.lines);
    }
}

TEST(AlertTest, LongTextWrapsInsideTheAlert)
{
    const char* text = "This is a message long enough that it cannot fit on one line of an alert "
                       "and has to be wrapped over several lines to be read.";
    auto* alert = new BAlert("Long", text, "OK");
    alert->Lock();
    // The cast gives null if the first child is of another type, and the assertion stops the test
    // before the pointer is used.
    auto* view = dynamic_cast<kit::AlertView*>(alert->ChildAt(0));
    ASSERT_NE(view, nullptr);
    EXPECT_GT(view->Lines().size(), 1u);
    // Lines are measured by the view that draws them, so its own font decides.
    for (const std::string& line : view->Lines())
        EXPECT_LT(view->StringWidth(line.c_str()), alert->Bounds().Width());
    alert->Quit();
}

} // namespace
