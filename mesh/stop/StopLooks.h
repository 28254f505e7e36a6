// Watching the looks at a stop: each look a pass makes through a context
// (PollCancel, AskCancel, AskCancelByClock, EnterCancellableStage), told with
// the stage text the context held. Tests hold the grain of a stoppable pass
// by it, as work between two looks rather than time.
//
// Needs: a watcher that outlives its setting. Returns nothing.
#pragma once

#include <functional>

namespace ridgeforge::mesh {

// Called from whichever thread looks, possibly from several at once.
using LookWatcher = std::function<void(const char* stage)>;

// Sets the watcher told of every look (null: none). Not for use while a
// pass runs.
void WatchStopLooks(const LookWatcher* watcher);

}  // namespace ridgeforge::mesh
