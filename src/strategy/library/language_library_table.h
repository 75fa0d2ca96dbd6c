// The built-in function table: one constant row per function id 0 to 342, through which the machine's CallLib turns
// an id into a body. Each group of built-ins lists its rows in its own header (a constexpr array of
// TLibraryFunctionEntry) and language_library_table.cpp merges the groups at compile time; an id that no group fills
// has no body, and calling it is a run-time error of the program. Read-only, so any thread may read it.
//
// A body is called with the running machine, the first slot of its value stack and the index of the last slot. Its n
// argument cells are the last n slots, the first argument deepest: argument k (1 = first) is Stack[nTop - (n - k)].
// A series argument takes two cells. A body reads them in place, never changes the stack, and returns one 8-byte
// cell: an Int64, 0 or 1 for a Boolean, the bits of a Double, or a string handle from AddVarString. It reports a
// run-time error by throwing; the machine ends the run with "Exception in code line ...".
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "strategy/library/language_basic_library.h"

namespace velmar {

class TCustomLanguageVirtualMachine;

using TLibraryFunction = std::int64_t (*)(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack,
                                          std::int32_t nTop);

struct TLibraryFunctionRow {
  TLibraryFunction Body = nullptr;  // null: no body, the run-time error
  std::int32_t nArgCells = 0;       // the stack must hold at least these
  bool bSkippedOnReplay = false;    // a visible effect: not run while skipped calls are replayed
};

// One row as a group lists it.
struct TLibraryFunctionEntry {
  std::int32_t nID;
  TLibraryFunction Body;
  std::int32_t nArgCells;
};

using TLibraryFunctionTable = std::array<TLibraryFunctionRow, c_nLibraryFunctionCount>;

// Defined constexpr in language_library_table.cpp.
extern const TLibraryFunctionTable LibraryFunctionTable;

// The row of an id, or null for one outside 0 to 342.
inline const TLibraryFunctionRow* GetLibraryFunction(std::int64_t nID) {
  if (nID < 0 || nID >= c_nLibraryFunctionCount) return nullptr;
  return &LibraryFunctionTable[static_cast<std::size_t>(nID)];
}

// Whether a built-in may run while skipped calls are replayed.
bool IsAllowedOnMissingCalls(std::int32_t nID);

// Argument cells for bodies: k of n, 1 = first.
inline std::int64_t LibArg(const std::int64_t* Stack, std::int32_t nTop, std::int32_t n, std::int32_t k) {
  return Stack[nTop - (n - k)];
}
inline double LibArgFloat(const std::int64_t* Stack, std::int32_t nTop, std::int32_t n, std::int32_t k) {
  return std::bit_cast<double>(LibArg(Stack, nTop, n, k));
}
// Any cell whose low byte is not 0 is true.
inline bool LibArgBool(const std::int64_t* Stack, std::int32_t nTop, std::int32_t n, std::int32_t k) {
  return (LibArg(Stack, nTop, n, k) & 0xFF) != 0;
}
inline std::int64_t LibFloat(double dValue) { return std::bit_cast<std::int64_t>(dValue); }
inline std::int64_t LibBool(bool bValue) { return bValue ? 1 : 0; }

}  // namespace velmar
