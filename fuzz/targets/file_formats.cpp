// The files that the library reads back from its data folder, damaged or made up: each input's first byte picks the
// format and the rest is the file, read as the library's loader reads it. A loader catches what its reader throws
// and starts without the file, so a thrown exception is the error path; anything that escapes the sanitizers, hangs
// or allocates without bound is a finding.
#include <algorithm>
#include <exception>
#include <vector>

#include "assets/record_frames.h"
#include "assets/ticker_info_file.h"
#include "core/sectioned_binary.h"
#include "core/user_folder.h"
#include "fuzz/client_harness.h"
#include "fuzz/fuzz_target.h"
#include "model/routing/order_records.h"
#include "platform/files.h"
#include "routing/accounts/account_order_files.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/accounts/sub_account_file.h"
#include "routing/brokers/special_order_files.h"

namespace velmar {
namespace {

// The record containers: sections behind their lengths, each read through to its end.
void ReadSections(TByteSpan file) {
  TSectionedBinaryReader in(file);
  while (!in.AtEnd()) {
    in.BeginRead();
    while (in.SectionRemaining() >= sizeof(std::int32_t)) in.String();
    in.SkipCurrent();
  }
}

// An account's trades: the version, then the count and the records.
void ReadTradeFile(TByteSpan file) {
  TByteReader in(file);
  const std::int32_t version = in.Int32();
  std::vector<PositionTradeRec> trades;
  ReadTradeRecords(in, version, trades);
}

// The oldest order file: whole blocks, the holder in the first, orders and their executions framed in each.
void ReadOrderBlocks(TByteSpan input) {
  TBytes file(input.begin(), input.end());
  file.resize((file.size() + c_nOrderFileBlockSize - 1) / c_nOrderFileBlockSize * c_nOrderFileBlockSize);
  std::vector<std::unique_ptr<TRoteamentoOrder>> orders;
  for (std::size_t offset = 0; offset < file.size(); offset += c_nOrderFileBlockSize) {
    const TByteSpan block = TByteSpan(file).subspan(offset, c_nOrderFileBlockSize);
    const std::size_t start = offset == 0 ? ReadOrderFileHeader(block).nRecordsStart : 0;
    ScanOrderBlock(block, start, [&](const TOrderBlockRecord& record) {
      if (record.nKind == c_nBlockOrder) {
        KrovanOrderRec report;
        orders.push_back(std::make_unique<TRoteamentoOrder>(nullptr, &report));
        orders.back()->FromStream(record.Payload.data(), record.Payload.size());
      } else if (record.nKind == c_nBlockExecution && !orders.empty()) {
        orders.back()->FromStreamExecution(record.Payload.data(), record.Payload.size());
      }
    });
  }
}

// One order as the newer order files keep it, records back to back.
void ReadOrderRecords(TByteSpan file) {
  TByteReader in(file);
  while (!in.AtEnd()) {
    KrovanOrderRec report;
    TRoteamentoOrder order(nullptr, &report);
    const std::size_t before = in.Position();
    order.FromStream(in);
    if (in.Position() == before) return;
  }
}

void ReadSubAccounts(TByteSpan file) {
  TSubAccountFileReader in(file);
  while (in.HasNext()) in.Next();
}

// The ticker-information cache: framed records, each decoded on its own.
void ReadTickerInfo(TByteSpan file) {
  ScanFramedRecords(file, {.nMax = 4096}, [](TByteSpan payload) {
    try {
      DecodeTickerInfo(payload, TStoredFromServer::Ignore);
      return TRecordVerdict::Taken;
    } catch (const std::exception&) {
      return TRecordVerdict::Stop;
    }
  });
}

// The special-order templates are read from their path, so the input becomes a file of the data folder first.
std::string AsFile(TByteSpan file) {
  const std::string path = JoinPath(GetUserDirPath(), "input.dat");
  ReplaceFile(path, file);
  return path;
}

void ReadStrategies(TByteSpan file) {
  bool fixed = false;
  LoadStrategyDefinitionsFile(AsFile(file), fixed);
}

void ReadStops(TByteSpan file) { LoadStopDefinitionFile(AsFile(file)); }

using TFileReader = void (*)(TByteSpan);
constexpr TFileReader c_Readers[] = {ReadSections,    ReadTradeFile,  ReadOrderBlocks, ReadOrderRecords,
                                     ReadSubAccounts, ReadTickerInfo, ReadStrategies,  ReadStops};

}  // namespace
}  // namespace velmar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  if (size == 0) return 0;
  fuzz::PrepareProcess();
  const TFileReader read = c_Readers[data[0] % std::size(c_Readers)];
  try {
    read(TByteSpan(data + 1, size - 1));
  } catch (const std::exception&) {
    // What the loaders log before they go on without the file.
  }
  return 0;
}
