/*
 * Raises a thread to SCHED_FIFO by the first route that works. A thread already at FIFO or RR is
 * left alone. Otherwise the priority is set directly; failing that, the RLIMIT_RTPRIO soft limit
 * is raised to the hard one and the set is retried; failing that, rtkit is asked over the system
 * D-Bus. Every outcome is logged with the thread's name. A refusal returns false and logs the
 * direct attempt's errno together with rtkit's reason.
 */
#include "engine/core/realtime.h"

#include <dbus/dbus.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/log.h"

namespace {

bool set_fifo(pid_t tid, int priority) {
  sched_param p{};
  p.sched_priority = priority;
  // Reset on fork: a program the engine starts does not inherit it.
  return sched_setscheduler(tid, SCHED_FIFO | SCHED_RESET_ON_FORK, &p) == 0;
}

// RLIMIT_RTPRIO: an unprivileged thread may go up to its soft limit, which
// it may raise to the hard one.
bool within_rtprio(pid_t tid, int priority) {
  rlimit limit{};
  // The hard limit caps what the soft one may be raised to, so a hard limit below the priority
  // ends this route.
  if (getrlimit(RLIMIT_RTPRIO, &limit) != 0 || limit.rlim_max < static_cast<rlim_t>(priority)) return false;
  if (limit.rlim_cur < static_cast<rlim_t>(priority)) {
    // Raised to the hard limit, not just to the priority, and left raised for later requests.
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_RTPRIO, &limit) != 0) return false;
  }
  return set_fifo(tid, priority);
}

// A blocking call with a 2000 ms timeout. A non-null reply means rtkit answered without error. An
// error or a timeout returns false with the bus's message in *why.
bool rtkit_call(DBusConnection* bus, const char* method, uint64_t thread, uint32_t priority, std::string* why) {
  DBusMessage* m = dbus_message_new_method_call("org.freedesktop.RealtimeKit1", "/org/freedesktop/RealtimeKit1",
                                                "org.freedesktop.RealtimeKit1", method);
  if (!m) return false;
  dbus_uint64_t t = thread;
  dbus_uint32_t p = priority;
  dbus_message_append_args(m, DBUS_TYPE_UINT64, &t, DBUS_TYPE_UINT32, &p, DBUS_TYPE_INVALID);
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, m, 2000, &error);
  dbus_message_unref(m);
  if (reply) {
    dbus_message_unref(reply);
    return true;
  }
  *why = std::string("rtkit: ") + (error.message ? error.message : "no answer");
  dbus_error_free(&error);
  return false;
}

// rtkit grants only to a process that limits its real-time threads' run
// without a pause (RLIMIT_RTTIME); a thread over the limit is stopped by
// the kernel, so the soft limit's warning is ignored and the hard one
// stays at rtkit's 200 ms.
bool through_rtkit(pid_t tid, int priority, std::string* why) {
  rlimit rttime{};
  // A failed getrlimit leaves zeros, which the test below leaves untouched.
  getrlimit(RLIMIT_RTTIME, &rttime);
  // 200000 µs is 200 ms. A larger or infinite hard limit is lowered to that value, for both the
  // soft and the hard limit.
  if (rttime.rlim_max == RLIM_INFINITY || rttime.rlim_max > 200000) {
    rttime.rlim_cur = rttime.rlim_max = 200000;
    if (setrlimit(RLIMIT_RTTIME, &rttime) != 0) {
      *why = std::string("couldn't limit RLIMIT_RTTIME: ") + std::strerror(errno);
      return false;
    }
    // Process-wide: from here on SIGXCPU is ignored for every thread.
    signal(SIGXCPU, SIG_IGN);
  }
  DBusError error;
  dbus_error_init(&error);
  // A private connection, closed and released below, so no shared system-bus connection is
  // touched.
  DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SYSTEM, &error);
  if (!bus) {
    *why = std::string("no system bus for rtkit: ") + (error.message ? error.message : "");
    dbus_error_free(&error);
    return false;
  }
  // Without this, libdbus would end the whole process if the bus dropped.
  dbus_connection_set_exit_on_disconnect(bus, false);
  const bool granted =
      rtkit_call(bus, "MakeThreadRealtime", static_cast<uint64_t>(tid), static_cast<uint32_t>(priority), why);
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
  return granted;
}

}  // namespace

bool request_realtime(const char* thread, int priority) {
  // SYS_gettid gives the kernel thread id, which is what sched_setscheduler takes.
  return request_realtime_for(static_cast<long>(syscall(SYS_gettid)), thread, priority);
}

bool request_realtime_for(long thread_id, const char* thread, int priority) {
  const pid_t tid = static_cast<pid_t>(thread_id);
  const int policy = sched_getscheduler(tid);
  // The reset-on-fork flag may be or'ed into the returned policy, so it is masked off before
  // comparing.
  if (policy >= 0 && ((policy & ~SCHED_RESET_ON_FORK) == SCHED_FIFO || (policy & ~SCHED_RESET_ON_FORK) == SCHED_RR)) {
    sched_param now{};
    sched_getparam(tid, &now);
    log_line("real-time scheduling for the %s thread: it already runs at priority %d", thread, now.sched_priority);
    return true;
  }
  if (set_fifo(tid, priority)) {
    log_line("real-time scheduling for the %s thread: priority %d", thread, priority);
    return true;
  }
  // Saved now because the later routes may change errno, and this is the reason logged on refusal.
  const int refused = errno;
  if (within_rtprio(tid, priority)) {
    log_line("real-time scheduling for the %s thread: priority %d (within RLIMIT_RTPRIO)", thread, priority);
    return true;
  }
  std::string why;
  if (through_rtkit(tid, priority, &why)) {
    log_line("real-time scheduling for the %s thread: priority %d (through rtkit)", thread, priority);
    return true;
  }
  log_line("real-time scheduling for the %s thread refused (%s; %s); it runs at normal priority", thread,
           std::strerror(refused), why.c_str());
  return false;
}
