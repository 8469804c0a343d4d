// What a message costs between threads: posted to a running looper and
// served there, plain, with a reply address, with fields, with a kit
// payload in place of fields.
#include "app/InternalMessage.h"
#include "app/Looper.h"
#include "app/Message.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

constexpr uint32 kWhat = 'bnch';

struct Token : kit::InternalMessage
{
    explicit Token(int64 value)
        : value(value)
    { }
    int64 value;
};

// Reads what each message carries, as a window reads its events.
class Sink : public BLooper
{
public:
    Sink()
        : BLooper("bench sink")
    { }
    void MessageReceived(BMessage* message) override
    {
        int64 value = 0;
        if (const auto* token = kit::InternalOf<Token>(message))
            value = token->value;
        else
            message->FindInt64("token", &value);
        benchmark::DoNotOptimize(value);
        served.fetch_add(1, std::memory_order_release);
    }
    std::atomic<int64> served{0};
};

enum class Kind { Plain, ReplyTo, Fields, Payload };

// Posts a batch of 64 and waits until the looper has served them all.
void BM_PostAndServe(benchmark::State& state)
{
    const auto kind = Kind(state.range(0));
    auto* sink = new Sink;
    sink->Run();
    BHandler replier("replier");
    sink->Lock();
    sink->AddHandler(&replier);
    sink->Unlock();
    int64 posted = 0;
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            BMessage message(kWhat);
            switch (kind) {
            case Kind::Plain:
                break;
            case Kind::ReplyTo:
                break;
            case Kind::Fields:
                message.AddInt64("token", i);
                message.AddInt32("part", 2);
                message.AddInt32("action", 0);
                break;
            case Kind::Payload:
                message = kit::MakeInternal(kWhat, Token(i));
                break;
            }
            sink->PostMessage(&message, nullptr, kind == Kind::ReplyTo ? &replier : nullptr);
        }
        posted += 64;
        while (sink->served.load(std::memory_order_acquire) < posted)
            ;
    }
    state.SetItemsProcessed(posted);
    sink->Lock();
    sink->RemoveHandler(&replier);
    sink->Quit();
}
BENCHMARK(BM_PostAndServe)
    ->ArgName("kind")
    ->Arg(int(Kind::Plain))
    ->Arg(int(Kind::ReplyTo))
    ->Arg(int(Kind::Fields))
    ->Arg(int(Kind::Payload))
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
