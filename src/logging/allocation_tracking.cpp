/*
 * Keeps a record for each followed address, so that a second release or a later use can be
 * recognised. A release marks the record but leaves it in the table, until a new object takes the
 * same address or a full table is emptied. The lock covers the table alone: the record is copied
 * out under it, and a finding is posted to the files thread after it is let go.
 */
#include "logging/allocation_tracking.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "core/guarded.h"
#include "core/mailboxes.h"
#include "core/process_wide.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace velmar {
namespace {

constexpr std::size_t c_nInitialCapacity = 1024;
// The limit is tested before an insertion, so the table can reach 16,385 records; the next push
// empties it and is then the only one.
constexpr std::size_t c_nMaxTracked = 16'384;
constexpr std::int64_t c_nQuietTimeNs = 10 * NanosPerSecond;

struct TAllocationTable {
  std::mutex Lock;
  std::unordered_map<std::uintptr_t, TIndAllocInfo> dctObjects{c_nInitialCapacity};
  std::atomic<std::int64_t> nLastDetection = 0;
};

TAllocationTable& Table() { return ProcessWide<TAllocationTable>(); }

// Begins `depth` calls above its caller. The functions that this counts are kept from being inlined.
[[gnu::noinline]] TStackAddresses StackAbove(int depth) {
  TStackAddresses addresses{};
  // One more frame is skipped for StackAbove itself. A stack shorter than the array leaves zeros
  // behind it.
  std::ranges::copy(CaptureStack(addresses.size(), depth + 1), addresses.begin());
  return addresses;
}

void LogIfSlow(std::string_view step, const TStopwatch& watch) {
  const std::int64_t elapsed = watch.ElapsedNanos();
  if (elapsed > NanosPerMilli) AppendLogPerformance(step, PerformanceLogType::pltVelmar, elapsed);
}

// Counts one release, and returns the record unless the object is not followed.
[[gnu::noinline]] std::optional<TIndAllocInfo> AllocationTrackingFree(TTrackedAddress object) {
  const TStopwatch watch;
  std::optional<TIndAllocInfo> result;
  try {
    const std::scoped_lock lock(Table().Lock);
    if (const auto entry = Table().dctObjects.find(object.nAddress); entry != Table().dctObjects.end()) {
      TIndAllocInfo& info = entry->second;
      // Only the first release sets the time and the stack, so a second one, which makes the count
      // 2, still shows where the object was first freed.
      if (++info.nFreeCount == 1) {
        info.arFreeStack = StackAbove(2);
        info.dtDateFree = Now();
      }
      result = info;
    }
  } catch (const std::exception& error) {
    TExceptionObject::SilentException(nullptr, std::string("AllocationTrackingFree Exception=") + error.what());
  }
  LogIfSlow("AllocationTrackingFree ", watch);
  return result;
}

// Every detection restarts the quiet time, so a steady stream of them is reported once.
[[gnu::noinline]] void AllocationTrackingLog(TTrackedAddress object, const TIndAllocInfo& info, TAllocationFault kind) {
  const TStopwatch watch;
  const std::int64_t now = GetNanoTickCount();
  // The exchange lets only one of several threads see the old time. Of first detections at 20, 26
  // and 32 s only the one at 20 is posted, as each gap is 6 s; one at 42 s is posted again.
  const std::int64_t previous = Table().nLastDetection.exchange(now);
  if (previous != 0 && now - previous < c_nQuietTimeNs) return;
  try {
    SafePostThreadMessage(g_FilesThreadID, WM_MEMORY_DEBUG_INFO, TMemoryDebugInfo{object.nAddress, info, kind},
                          StackAbove(2));
  } catch (const std::exception& error) {
    TExceptionObject::SilentException(nullptr, std::string("AllocationTrackingLog Exception=") + error.what());
  }
  LogIfSlow("AllocationTrackingLog ", watch);
}

}  // namespace

[[gnu::noinline]] void AllocationTrackingPush(TTrackedAddress object) noexcept {
  try {
    const TIndAllocInfo info{.dtDateCreated = Now(), .arCreateStack = StackAbove(1)};
    const std::scoped_lock lock(Table().Lock);
    if (Table().dctObjects.size() > c_nMaxTracked) Table().dctObjects.clear();
    // Addresses are reused: a new object at a released address must start with a count of 0, or
    // its first release would be taken for a second.
    Table().dctObjects.insert_or_assign(object.nAddress, info);
  } catch (const std::exception& error) {
    TExceptionObject::SilentException(nullptr, std::string("AllocationTrackingPush: ") + error.what(),
                                      TExceptionType::etInfo);
  }
}

[[gnu::noinline]] void AllocationTrackingRelease(TTrackedAddress object) noexcept {
  const auto info = AllocationTrackingFree(object);
  if (info && info->nFreeCount != 1) AllocationTrackingLog(object, *info, TAllocationFault::afFreedTwice);
}

[[gnu::noinline]] bool AllocationTrackingCheckIsValid(TTrackedAddress object) noexcept {
  std::optional<TIndAllocInfo> released;
  GuardedSilent("AllocationTrackingCheckIsValid Exception=", [&] {
    const std::scoped_lock lock(Table().Lock);
    const auto entry = Table().dctObjects.find(object.nAddress);
    if (entry != Table().dctObjects.end() && entry->second.nFreeCount != 0) released = entry->second;
  });
  // Outside the lambda, so that the table is unlocked while posting and the stack depth of 2 leads
  // to this function's caller.
  if (released) AllocationTrackingLog(object, *released, TAllocationFault::afUsedAfterRelease);
  return !released;
}

}  // namespace velmar
