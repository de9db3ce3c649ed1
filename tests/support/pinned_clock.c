/* A preload library that sets the clock of a program under test:
 *
 *   LD_PRELOAD=<this library> KESTRUM_PINNED_CLOCK="2024-03-05 10:20:30" program ...
 *
 * The program's wall clock (time, gettimeofday, clock_gettime with
 * CLOCK_REALTIME) starts at that local time when the program starts and
 * runs on from there. Everything else keeps the real clock: the coarse
 * wall clock that file times are compared with, the monotonic clocks, and
 * the times of files. With KESTRUM_PINNED_CLOCK_STANDS set as well the
 * clock stands still at that time (for runs that must name their files
 * alike however long they take, such as the crash table's). It keeps no
 * state outside the process (no shared memory, no semaphore), so a killed
 * run leaves nothing that could stop a later one. Without the variable, or
 * with one it cannot read, the clock is the real one. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static int pinned = -1; /* -1 not looked at yet, 0 real clock, 1 pinned */
static long long offset; /* pinned start minus the real start, seconds */
static int stands;       /* the clock stands still at the pinned start */
static long long pinnedStart; /* the pinned start, seconds */

/* The real wall clock, straight from the kernel (the preloaded functions
 * must not call themselves). */
static void RealNow(struct timespec* now) { syscall(SYS_clock_gettime, CLOCK_REALTIME, now); }

static int Pinned(void) {
  if (pinned >= 0) return pinned;
  pinned = 0;
  const char* text = getenv("KESTRUM_PINNED_CLOCK");
  struct tm start;
  memset(&start, 0, sizeof start);
  if (!text || !strptime(text, "%Y-%m-%d %H:%M:%S", &start)) return pinned;
  start.tm_isdst = -1;
  const time_t at = mktime(&start);
  if (at == (time_t)-1) return pinned;
  struct timespec now;
  RealNow(&now);
  offset = (long long)at - (long long)now.tv_sec;
  pinnedStart = (long long)at;
  stands = getenv("KESTRUM_PINNED_CLOCK_STANDS") != NULL;
  pinned = 1;
  return pinned;
}

__attribute__((constructor)) static void StartTheClock(void) { Pinned(); }

int clock_gettime(clockid_t clock, struct timespec* now) {
  const int result = (int)syscall(SYS_clock_gettime, clock, now);
  if (result == 0 && clock == CLOCK_REALTIME && Pinned()) {
    now->tv_sec += offset;
    if (stands) {
      now->tv_sec = (time_t)pinnedStart;
      now->tv_nsec = 0;
    }
  }
  return result;
}

time_t time(time_t* out) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  if (out) *out = now.tv_sec;
  return now.tv_sec;
}

int gettimeofday(struct timeval* restrict out, void* restrict zone) {
  (void)zone;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  out->tv_sec = now.tv_sec;
  out->tv_usec = now.tv_nsec / 1000;
  return 0;
}
