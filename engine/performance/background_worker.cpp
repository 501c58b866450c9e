/*
 * Runs one job at a time on `performance.background_thread`, with `background_running` as its busy
 * flag: background_run starts the job, and background_wait polls until the flag drops, joins the
 * thread and returns the stored result.
 */
#include "engine/performance/background_worker.h"

#include <chrono>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/performance/performance_state.h"

bool background_run(std::function<int()> job) {
  if (performance.background_running.load()) return false;
  std::thread& worker = performance.background_thread;
  if (worker.joinable()) worker.join();
  performance.background_running = true;
  worker = std::thread([job = std::move(job)] {
    int result = 0;
    try {
      result = job();
    } catch (const Stop&) {
      result = 0;  // already logged
    }
    // The result is stored before the flag drops, so a waiter that sees it false reads this job's
    // result.
    performance.background_result = result;
    performance.background_running = false;
  });
  return true;
}

int background_wait(void (*between)()) {
  while (performance.background_running.load()) {
    if (between) between();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (performance.background_thread.joinable()) performance.background_thread.join();
  return performance.background_result.load();
}
