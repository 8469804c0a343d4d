// Threading contract of the kit
// -----------------------------
// - A BLooper owns one thread (started by Run; BApplication::Run uses the
//   calling thread instead), a message queue and a lock. Its thread takes
//   the next message, locks the looper, calls DispatchMessage(message,
//   target) and unlocks. Every hook of a looper's handlers runs there, with
//   the looper locked.
// - Any other thread that touches a looper or its handlers (a window's
//   views, say) must hold the looper's lock. The lock nests per thread:
//   the owner may lock again, and other threads wait until it has unlocked
//   as often as it locked. Take locks in one order (a dialog before the
//   window it changes); the kit does not detect deadlocks.
// - PostMessage may be called from any thread, holding no lock. It queues a
//   copy (or, given a std::unique_ptr, the message itself); messages to one looper are served in
//   the order posted. Messages to a handler that has left the looper by the time they are served
//   are dropped.
// - Quit from the looper's own thread (during a dispatch) ends the loop
//   after that dispatch; the looper then deletes itself, in its thread.
//   Quit from another thread asks the loop to end, gives up the caller's
//   hold on the lock, and waits until the looper is gone. A looper whose
//   Run was never called is deleted by Quit at once. Never delete a
//   running looper; after Quit, the looper must not be touched.
// - A raw BLooper* may dangle once the looper has quit. Code that keeps one
//   across dispatches holds a BMessenger instead: IsValid and LockTarget
//   are safe against a looper that is being deleted at the same moment, and
//   a looper locked through LockTarget stays alive until it is unlocked.
// - The other threads of the kit, none of which runs a handler's hook:
//   - the display server's (the X11 backend reads the connection there),
//     which only posts to loopers;
//   - the start's helper threads (app/StartUp.h): the display's warm-up,
//     which makes the server while the
//     program builds its views, and ends then;
//   - the font thread (StartFontLoading, only with KIT_START_TUNING=all:
//     by default that work runs in the calling thread), which makes the
//     text engine, the standard fonts and their faces ready, then runs the
//     program's own font preparation, and ends; the calendar's face opener
//     (a thread of PrepareProgram's) opens one face ahead with no lock, and
//     ends;
//   - the start watch's (WatchStartUp), which waits for the first window
//     and ends the process with a message if none is shown in time;
//   - the calendar's launcher's (shell/Launcher.c), which initialises
//     fontconfig while the edition library loads, before any kit code;
//   - the calendar's help runner (OpenHelp), one per Help command, which
//     runs the command and answers by messenger when it failed;
//   - the headless server's snapshot thread (KIT_SNAPSHOT), which writes
//     the screen under the server's own lock;
//   - each socket listener's accepting thread (localsocket::Listener: the
//     drop channel, single launch), and a thread per client it serves;
//     they reach loopers only by posting, or through BMessenger;
//   - the accessibility bridge's (platform/access), started only while a
//     screen reader may listen, which serves the bus's questions and reads
//     a window's views only after locking it through a messenger; GLib's
//     own D-Bus threads (gdbus, gmain) serve the one question whether
//     accessibility is on, asked after the first window has painted;
//   A looper's timers (AddLoopTimer: pulses, the caret's blink) fire in the
//   looper's own thread, without its lock.
#pragma once

#include "app/Handler.h"

#include <chrono>
#include <functional>
#include <memory>

class BMessage;

class BLooper;

namespace kit {
class LooperState;
struct QueuedMessage;
// The calling thread's id (gettid), the ids loopers and locks report.
thread_id CurrentThreadId();
// Names the calling thread as tools (top, gdb, /proc) show it: the kernel
// keeps 15 characters.
void NameThisThread(const char* name);
// Waits until the looper's queue is empty and no message is being served
// (or it has quit). False on timeout. For tests and the display server.
[[nodiscard]] bool WaitLooperIdle(BLooper* looper, bigtime_t timeout);
} // namespace kit

class KIT_EXPORT BLooper : public BHandler
{
public:
    explicit BLooper(const char* name = nullptr);
    ~BLooper() override;

    // Starts the looper's thread; its id, or B_BAD_VALUE when the looper
    // runs already.
    virtual thread_id Run();
    virtual void Quit();
    // Asked when B_QUIT_REQUESTED arrives; true lets the looper quit.
    virtual bool QuitRequested();

    // handler null: the preferred handler at the time the message is
    // served, or the looper itself when there is none. A handler of
    // another looper gives B_MISMATCHED_VALUES; a looper that has quit
    // B_BAD_PORT_ID. The message's replies (BMessage::SendReply) go to
    // replyTo, or to be_app when it is null.
    status_t PostMessage(uint32 what);
    status_t PostMessage(uint32 what, BHandler* handler, BHandler* replyTo = nullptr);
    status_t PostMessage(
        BMessage* message, BHandler* handler = nullptr, BHandler* replyTo = nullptr);
    // Queues the message itself rather than a copy (the kit's events).
    status_t PostMessage(std::unique_ptr<BMessage> message, BHandler* handler = nullptr);

    // B_QUIT_REQUESTED asks QuitRequested() and quits on true; every other
    // message goes to target->MessageReceived().
    virtual void DispatchMessage(BMessage* message, BHandler* target);
    // The message being dispatched, owned by the looper; null between.
    BMessage* CurrentMessage() const { return current.get(); }
    // Takes the current message over from the looper.
    BMessage* DetachCurrentMessage() { return current.release(); }

    // The looper is a handler of itself, at index 0.
    void AddHandler(BHandler* handler);
    bool RemoveHandler(BHandler* handler);
    int32 CountHandlers() const;
    BHandler* HandlerAt(int32 index) const;
    int32 IndexOf(BHandler* handler) const;
    BHandler* PreferredHandler() const;
    void SetPreferredHandler(BHandler* handler);

    // Lock is false only for a looper that is being deleted.
    bool Lock();
    void Unlock();
    // B_OK, B_TIMED_OUT, or B_BAD_VALUE for a looper being deleted.
    status_t LockWithTimeout(bigtime_t timeout);
    // True when the calling thread holds the lock.
    bool IsLocked() const;
    // -1 when nobody holds it.
    thread_id LockingThread() const;
    int32 CountLocks() const;
    // The thread serving the loop; -1 before Run.
    thread_id Thread() const;

    static BLooper* LooperForThread(thread_id thread);

    // Kit-internal: timers served by the loop itself, so that timed work (a
    // window's pulses, a text field's caret) wakes only the looper's thread
    // and needs no thread of its own. A timer fires once `when` has passed
    // and the queue is empty: the loop disarms it and calls fire in its
    // thread, without the lock (fire may arm it again). Any thread may add,
    // arm and remove timers; time_point::max() disarms one.
    using TimerId = uint32;
    TimerId AddLoopTimer(std::function<void()> fire);
    void ArmLoopTimer(TimerId timer, std::chrono::steady_clock::time_point when);
    void RemoveLoopTimer(TimerId timer);

    // Kit-internal: a loop inside a dispatch, in the looper's own thread, for
    // a wait that must not stop the looper (an alert's Go): serves the
    // loop's timers and the messages choose() says to serve, drops those it
    // says to drop and leaves the rest queued in order, until done() is
    // true or the looper is asked to quit. done() is asked again whenever
    // the function NestedWaker gives is called (from any thread).
    enum class Nested { Serve, Drop, Keep };
    void ServeNested(
        const std::function<bool()>& done, const std::function<Nested(uint32 what)>& choose);
    std::function<void()> NestedWaker();

protected:
    // Kit-internal: has the loop dispatch a message of code what, without
    // fields, to the looper itself, allocating nothing (the message is made
    // on the loop's stack). One code waits at a time; B_BUSY while another
    // does. For wake-ups as frequent as drawing calls.
    status_t PostStanding(uint32 what);

private:
    friend class BApplication;
    friend class BMessenger;
    friend bool kit::WaitLooperIdle(BLooper*, bigtime_t);

    // Serves messages in the calling thread until the loop is asked to end.
    void ServeMessages();
    // Dispatches one message taken from the queue (or the standing code).
    KIT_INTERNAL void Serve(kit::QueuedMessage& entry, uint32 standing);
    KIT_INTERNAL static void ThreadMain(std::shared_ptr<kit::LooperState> state);
    // Makes the looper unlockable for other threads and unregisters it.
    KIT_INTERNAL static void Retire(kit::LooperState& state);

    std::shared_ptr<kit::LooperState> state;
    std::unique_ptr<BMessage> current;
};
