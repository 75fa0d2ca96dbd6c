// Follows the life of selected objects by their address, to catch one that is freed twice or used after it was freed.
// A finding goes to the files thread, which logs it. Any thread; nothing throws.
#pragma once

#include <cstdint>

#include "logging/exception_capture.h"

namespace velmar {

// Any pointer converts to it. The object is never touched, so it may be gone.
struct TTrackedAddress {
  template <class T>
  TTrackedAddress(const T* object) : nAddress(reinterpret_cast<std::uintptr_t>(object)) {}

  std::uintptr_t nAddress;
};

struct TIndAllocInfo {
  TDateTime dtDateCreated = 0;
  TDateTime dtDateFree = 0;  // this and its stack are of the first release
  TStackAddresses arCreateStack{};
  TStackAddresses arFreeStack{};
  std::int32_t nFreeCount = 0;
};

enum class TAllocationFault : std::uint8_t { afUsedAfterRelease, afFreedTwice };

// WM_MEMORY_DEBUG_INFO carries this, and then the TStackAddresses of the moment of detection.
struct TMemoryDebugInfo {
  std::uintptr_t nAddress = 0;
  TIndAllocInfo Info;
  TAllocationFault Kind = TAllocationFault::afUsedAfterRelease;
};

// From the object's constructor and destructor. A full table is emptied, and its objects are no longer followed.
void AllocationTrackingPush(TTrackedAddress object) noexcept;
void AllocationTrackingRelease(TTrackedAddress object) noexcept;
// False, and reported, only for an object that is known to be released.
bool AllocationTrackingCheckIsValid(TTrackedAddress object) noexcept;

}  // namespace velmar
