// A stream of binary events about the state of one strategy's Strix machine, for one program run for an account on
// an asset: events go to a buffer in memory, and flushes move them to the dump's file, which stops growing at
// 25 MiB. The thread that runs the machine pushes; the flushes of all dumps are serialised by one process-wide lock.
// Its owner (the strategy) creates and frees it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "model/market/asset_identifier.h"
#include "platform/bytes.h"
#include "platform/date_time.h"

namespace velmar {

class TFile;
class TLanguageFunctionDescription;

VELMAR_ENUM(TDebugEventType, std::uint8_t, dmpEventNone, dmpEventVMInfo, dmpEventSetEnable, dmpEventEndLoop);

// The machine state that a dmpEventVMInfo event describes. The six prices are those that the debugging machine shows
// in place of the series' own.
struct TDebugEventVM {
  TDateTime dtDate = 0;
  TDateTime dtServerDate = 0;
  std::int32_t nInstructionPtr = 0;
  std::int32_t nInstructionStart = 0;
  std::int32_t nCurrentPos = 0;
  std::int32_t nFunctionCallStackStart = 0;
  std::int32_t nFunctionCallStackEnd = 0;
  std::int64_t nDefaultQty = 0;
  std::int64_t nRotCrossLote = 0;
  bool bClosedCandle = false;
  std::int32_t nComparationLimit = 0;
  bool bOnMissingCalls = false;
  double dClose = 0;
  double dOpen = 0;
  double dMax = 0;
  double dMin = 0;
  double dVolume = 0;
  double dQtd = 0;
  std::int32_t nStackTop = 0;
  std::vector<std::int64_t> arStack;
  std::vector<std::vector<std::vector<double>>> arTempValues;
};

// The file stops taking events at this size; a statistic tells of it, and once of passing the warning size.
inline constexpr std::int64_t c_nDumpFileCap = 26'214'400;
inline constexpr std::int64_t c_nDumpFileWarning = 10'485'760;

class TDebugVMDump {
 public:
  // Creates Logs/VMDump/<program>_<account>_<asset>_<robot>.dmp in the data folder, over an older file, and joins
  // the list of live dumps.
  TDebugVMDump(const TLanguageFunctionDescription& Program, const std::string& strAccount,
               const TAssetIdentifier& AssetID, std::int64_t nRobotID);
  // Pushes the closing event and flushes it.
  ~TDebugVMDump();
  TDebugVMDump(const TDebugVMDump&) = delete;
  TDebugVMDump& operator=(const TDebugVMDump&) = delete;

  // One section: its length, the version, the type, the data's size, the data, the number of strings and each
  // string's UTF-16 byte count in 7-bit groups and its UTF-16 bytes. lstStrings may be null.
  void PushEvent(TDebugEventType deType, std::int32_t nVersion, TByteSpan Data,
                 const std::vector<std::string>* lstStrings);
  // Moves the buffered events to the file.
  void FlushToFile();

  const std::string& FileName() const { return m_strFileName; }
  // The buffer is reused: only the bytes before its position are events not yet flushed.
  TByteSpan MemStream() const { return {m_msStream.data(), m_nPosition}; }
  bool Disabled() const { return m_bDisable; }

 private:
  void FlushLocked();

  bool m_bSizeWarn = false;
  bool m_bDisable = false;
  std::string m_strFileName;
  std::unique_ptr<TFile> m_fsStream;
  TBytes m_msStream;
  std::size_t m_nPosition = 0;
};

}  // namespace velmar
