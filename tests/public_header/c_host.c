/* A host written in C. It runs the library twice, then exits in the middle of a third run. */
#define _POSIX_C_SOURCE 200809L

#include <dirent.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <uchar.h>

#include "velmar/velmar.h"

#define CHECK(condition)                                      \
  do {                                                        \
    if (!(condition)) {                                       \
      fprintf(stderr, "line %d: %s\n", __LINE__, #condition); \
      exit(1);                                                \
    }                                                         \
  } while (0)

/* For up to 30 seconds. */
#define AWAIT(condition)                                     \
  for (int tries = 0; !(condition); ++tries) {               \
    CHECK(tries < 30000);                                    \
    nanosleep(&(struct timespec){.tv_nsec = 1000000}, NULL); \
  }

static atomic_int initialized;
static _Thread_local char states[64]; /* so that main sees only those that came on its own thread */

static void OnInitialized(void) { ++initialized; }

static void OnState(int32_t type, int32_t value) {
  const size_t used = strlen(states);
  snprintf(states + used, sizeof states - used, "(%d,%d)", type, value);
}

static void OnUnexpectedState(int32_t type, int32_t value) {
  fprintf(stderr, "A second initialiser replaced the state callback: (%d,%d)\n", type, value);
  abort();
}

static int ThreadCount(void) {
  DIR* threads = opendir("/proc/self/task");
  CHECK(threads);
  int count = 0;
  for (const struct dirent* entry; (entry = readdir(threads));) count += entry->d_name[0] != '.';
  closedir(threads);
  return count;
}

/* A sanitizer starts a thread of its own along with the process's first. */
static void* CountOtherThreads(void* count) {
  *(int*)count = ThreadCount() - 1;
  return NULL;
}

static void Start(int run) {
  CHECK(DLLInitializeMarketLogin(u"user", u"secret", OnState, NULL, NULL, NULL, NULL, NULL, NULL, NULL) == BV_OK);
  AWAIT(initialized == run);
}

int main(void) {
  int ownThreads = 0;
  pthread_t counter;
  CHECK(pthread_create(&counter, NULL, CountOtherThreads, &ownThreads) == 0 && pthread_join(counter, NULL) == 0);

  CHECK(SetInitializedCallback(OnInitialized) == BV_OK);
  for (int run = 1; run <= 2; ++run) {
    Start(run);
    CHECK(InitializeCustom(OnUnexpectedState) == BV_OK);

    states[0] = 0;
    CHECK(DLLFinalize() == BV_OK);
    CHECK(strcmp(states, "(0,1)(1,0)(2,0)") == 0);
    CHECK(initialized == run);
    AWAIT(ThreadCount() == ownThreads); /* a joined thread stays listed for a moment */
  }
  Start(3);
  return 0;
}
