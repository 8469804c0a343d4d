// Posts a message to a target at a fixed period while started; its thread
// sleeps on a condition variable while stopped, so an idle timer costs no
// CPU. Used for the text caret's blink.
#pragma once

#include "app/Messenger.h"
#include "support/SupportDefs.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kit {

class RepeatTimer
{
public:
    RepeatTimer() = default;
    ~RepeatTimer();
    RepeatTimer(const RepeatTimer&) = delete;
    RepeatTimer& operator=(const RepeatTimer&) = delete;

    // (Re)starts the period from now.
    void Start(const BMessenger& target, uint32 what, bigtime_t period);
    void Stop();
    bool IsRunning() const;

private:
    void Loop();

    mutable std::mutex lock;
    std::condition_variable wake;
    std::thread thread;
    BMessenger target;
    uint32 what = 0;
    bigtime_t period = 0;
    uint64 generation = 0; // changes on each Start/Stop, so a sleeping wait restarts
    bool running = false;
    bool quitting = false;
};

} // namespace kit
