/*
 * Implements the process-wide cancellation context declared in the header: an atomic pointer
 * publishes the running operation's context, and ScopedCancelContext swaps it in and puts back the
 * earlier one. Every poll first tells the optional look watcher the stage name, then answers true
 * at once if the stop flag is set. Otherwise it may ask the progress callback, and a false answer
 * sets the flag for good. PollCancel asks by count, AskCancelByClock by elapsed time, and
 * AskCancel every call.
 */
#include "mesh/CancellableLoop.h"

#include <chrono>
#include <string>

#include "mesh/stop/StopLooks.h"

namespace ridgeforge::mesh {
namespace {

std::atomic<CancelContext*> current{nullptr};
std::atomic<const LookWatcher*> lookWatcher{nullptr};

void TellLook(const CancelContext& context) {
    if (const LookWatcher* watcher = lookWatcher.load(std::memory_order_relaxed)) (*watcher)(context.stageName);
}

std::int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A context can be asked only when its callback pointer is set and the function it points to is
// non-empty.
bool CallbackUsable(const CancelContext& context) {
    return context.callback != nullptr && static_cast<bool>(*context.callback);
}

// Asks the callback under the context's lock; a poll that finds it taken
// does not wait and answers from the stop flag.
bool AskUnlessBusy(CancelContext& context) {
    std::unique_lock<std::mutex> lock(context.mutex, std::try_to_lock);
    if (!lock.owns_lock()) return context.stop.load();
    // Stamping askedAt here lets AskCancelByClock measure its gap from any ask, including those
    // from PollCancel and AskCancel.
    context.askedAt.store(SteadyNanoseconds());
    if (!(*context.callback)(std::string(context.stageName), context.fraction)) context.stop.store(true);
    return context.stop.load();
}

}  // namespace

void WatchStopLooks(const LookWatcher* watcher) { lookWatcher.store(watcher); }

CancelContext* CurrentCancelContext() { return current.load(); }

ScopedCancelContext::ScopedCancelContext(CancelContext& context) : previous_(current.exchange(&context)) {}

ScopedCancelContext::~ScopedCancelContext() { current.store(previous_); }

bool PollCancel() { return PollCancel(current.load()); }

bool PollCancel(CancelContext* context) {
    if (context == nullptr) return false;
    TellLook(*context);
    if (context->stop.load()) return true;
    if (!CallbackUsable(*context)) return false;
    const std::uint32_t n = context->counter.fetch_add(1);
    // fetch_add returns the count before the increment, so the polls with n = 0, 32, 64 and so on
    // ask.
    if ((n & 31u) != 0) return false;
    return AskUnlessBusy(*context);
}

bool AskCancel(CancelContext* context) {
    if (context == nullptr) return false;
    TellLook(*context);
    if (context->stop.load()) return true;
    if (!CallbackUsable(*context)) return false;
    return AskUnlessBusy(*context);
}

bool AskCancelByClock(CancelContext* context) {
    if (context == nullptr) return false;
    TellLook(*context);
    if (context->stop.load()) return true;
    if (!CallbackUsable(*context)) return false;
    constexpr std::int64_t kGap = 10'000'000;
    // Only the thread that finds the gap passed first goes on to ask.
    std::int64_t last = context->askedAt.load();
    const std::int64_t now = SteadyNanoseconds();
    // With the last ask 4 ms ago, now - last is 4,000,000, below kGap, so the stop flag answers
    // without asking.
    if (now - last < kGap || !context->askedAt.compare_exchange_strong(last, now)) return context->stop.load();
    return AskUnlessBusy(*context);
}

void EnterCancellableStage(const char* stageName) {
    CancelContext* context = current.load();
    if (context == nullptr) return;
    // The new stage is stored before the stop check, so the watcher and later asks report it.
    context->stageName = stageName;
    TellLook(*context);
    if (context->stop.load()) throw Stopped{};
    if (!CallbackUsable(*context)) return;
    bool goOn = true;
    {
        // Unlike the polls, this waits for the lock, so the stage's ask always happens; -1 reports
        // no fraction.
        const std::lock_guard<std::mutex> lock(context->mutex);
        goOn = (*context->callback)(std::string(stageName), -1.0f);
    }
    if (!goOn) {
        context->stop.store(true);
        throw Stopped{};
    }
}

}  // namespace ridgeforge::mesh
