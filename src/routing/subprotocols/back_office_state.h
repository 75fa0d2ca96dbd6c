// What TBackOfficeProtocolDecoder collects between the packets of a reply. The decoder owns it and uses it on the
// Krovan client thread. For its source files only.
#pragma once

#include <array>
#include <map>

#include "core/guarded.h"
#include "logging/log.h"
#include "platform/compression.h"

#include "model/routing/back_office_balance.h"
#include "model/routing/back_office_records.h"
#include "model/routing/brokerage_notes.h"
#include "model/routing/position_records.h"
#include "model/routing/treasury_records.h"
#include "routing/subprotocols/back_office_decoder.h"

namespace velmar {

// Each reply exists from the first packet of its account to the one flagged last.
struct TBackOfficeProtocolDecoder::AccountDecodingRec {
  std::string strAccountID;
  std::optional<KrovanAccountPositionReturnRec> ReceivingPosition;
  std::optional<KrovanNotasListReturnRec> ReceivingNotasList;
  std::optional<KrovanNotasReturnRec> ReceivingNotas;
  std::optional<TKrovanExtratoCCReturnRec> ReceivingExtratoCC;
  std::optional<KrovanProventosReturnRec> ReceivingProventos;
  std::optional<BackOfficeAccountLeverage> ReceivingLeverage;
  std::vector<TesouroUserTitleRec> lstTitles;
  std::vector<KrovanTarnisExtrato> lstTarnisExtrato;
};

struct TBackOfficeProtocolDecoder::BrokerDecodingRec {
  std::int32_t nBrokerID = 0;
  std::map<std::string, AccountDecodingRec> dctAccounts;  // exact, case-sensitive ids
  // Brokerage volumes are collected per broker, not per account.
  std::optional<KrovanCorretagemReturnRec> ReceivingCorretagem;
};

// A zlib batch of records, each behind its Int32 length. It inflates into 4,096 bytes at most, whatever its size field
// says; when the data is damaged or longer, that is logged and the records complete before the failure still count.
struct TRecordBatch {
  std::int32_t nCount = 0;
  TByteSpan Compressed;
  bool bLast = false;

  static TRecordBatch Read(TKrovanReader& in) {
    TRecordBatch batch;
    in.Fields(Reserved{4}, batch.nCount);
    batch.Compressed = in.Bytes(in.CheckedCount(in.Word()));
    in.Fields(batch.bLast);
    return batch;
  }

  // `where` names the decoder in the error log.
  template <class Decode>
  auto Records(std::string_view where, Decode decode) const {
    std::vector<std::invoke_result_t<Decode, TKrovanReader&>> records;
    if (Compressed.empty()) return records;
    std::array<std::uint8_t, 4096> buffer;
    const TInflatedPart inflated = InflatePartInto(Compressed, buffer);
    if (!inflated.strError.empty()) AppendLogError("{} : {}", where, inflated.strError);
    TKrovanReader in(TByteSpan(buffer).first(inflated.nSize));
    GuardedLog(std::string(where) + " : ", [&] {
      while (!in.AtEnd()) {
        TKrovanReader record(in.Bytes(in.CheckedCount(in.Int32())));
        records.push_back(decode(record));
      }
    });
    return records;
  }
};

}  // namespace velmar
