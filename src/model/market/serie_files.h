// The files of a paged series: one per day for the trade series and one per year for any other. A file has no header,
// only its items. The routines may be used on any thread; a record belongs to its series.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/market/serie_identifier.h"

namespace velmar {

// A block of consecutive items that is read, changed and written as a unit.
using TSerieFrame = std::unique_ptr<std::uint8_t[]>;

// What a series knows of one file. Never stored.
struct TDataSerieFile {
  std::string FileName;           // without the folder
  TQuoteIdentifier FirstQuoteID;  // a paged series leaves it empty
  TDateTime Date = 0;             // its day, or some day of its year
  std::int64_t ItemIndexStart = 0;
  std::int64_t ItemCount = 0;
  std::vector<TSerieFrame> Frames;     // one entry per frame of the file; null while it is not in memory
  std::int64_t InvalidFrameCount = 0;  // how many frames at the end are still to be saved
  std::int64_t Checksum = 0;
  // Set in a clone whose bytes are copied from the path SourceFile on first use.
  bool DelayedCopy = false;
  std::string SourceFile;

  std::int64_t FrameCount() const { return std::ssize(Frames); }
  // FrameCount when none is in memory.
  std::int64_t FirstLoadedFrame() const;
  bool IsWhollyLoaded() const;
  std::int64_t ItemIndexEnd() const { return ItemIndexStart + ItemCount; }
  bool HoldsIndex(std::int64_t nIndex) const { return nIndex >= ItemIndexStart && nIndex < ItemIndexEnd(); }
};

// PETR4_B_0_0_1_1_1_0_20240102.trd, PETR4_B_0_1_1_1_1_0_2024.min
std::string GetDataSerieFileName(const TDataSerieIdentifier& a_DataSerieID, TDateTime dtDate);
// The file's day, or 1 January of its year. False, and 0, for a name that is not one of this series.
bool GetDateFromDataSerieFileName(const TDataSerieIdentifier& a_DataSerieID, std::string_view FileName,
                                  TDateTime& dtDate);
// Temp1.dat, Temp2.dat, ...
std::string NextTempFileName();

// Where the registry keeps the earliest file that was ever read of a series, and when that last happened.
std::string DataSerieRegistryKey(const TDataSerieIdentifier& a_DataSerieID);
inline constexpr std::string_view c_strEarliestAccessedFileName = "EarliestAccessedFileName";
inline constexpr std::string_view c_strEarliestAccessedFileAccessDate = "EarliestAccessedFileAccessDate";

// Whether the date routines can take the value apart.
bool IsValidSearchDate(TDateTime dtDate);

}  // namespace velmar
