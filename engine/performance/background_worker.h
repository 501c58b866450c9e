// The background worker: one long job (an alignment, an export) off the
// thread that shows progress. Its running flag and result are in
// `performance`.
#pragma once

#include <functional>

// Starts `job` on its own thread; false when a job is still running. The
// job's arguments travel inside it.
bool background_run(std::function<int()> job);

// Waits for the job in steps of 100 ms, calling `between` (the window's
// message handling; may be null) at each; returns the job's result.
int background_wait(void (*between)());
