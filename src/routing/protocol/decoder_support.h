// What the decoders of the routing connection share. For their source files, on the client thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/structured_log.h"
#include "model/ports/roteamento_manager.h"
#include "model/routing/krovan_messages.h"
#include "model/routing/order_records.h"
#include "routing/protocol/krovan_wire.h"

namespace velmar {

// Gives a record to the routing manager, or drops it while there is none.
template <class... Parameters, class... Arguments>
void HandOver(void (IRoteamentoManager::*operation)(Parameters...), Arguments&&... arguments) {
  if (IRoteamentoManager* manager = g_IRoteamento) (manager->*operation)(std::forward<Arguments>(arguments)...);
}

// A record made where the routing manager lends the room for it, so that handing it over moves nothing, or in a record
// of its own where the manager lends none: a message result, or an open or a daily position. A record that goes
// elsewhere is moved out, and the room goes back with this.
template <class Record, TListLoan<Record> (IRoteamentoManager::*Lend)(),
          void (IRoteamentoManager::*AddLent)(TListLoan<Record>&&), void (IRoteamentoManager::*Add)(Record&&)>
class TLentRecord {
 public:
  TLentRecord() : m_pManager(g_IRoteamento), m_Loan(m_pManager ? (m_pManager->*Lend)() : TListLoan<Record>()) {
    if (!m_Loan) m_Own.emplace();
  }
  TLentRecord(const TLentRecord&) = delete;
  TLentRecord& operator=(const TLentRecord&) = delete;

  Record& operator*() { return m_Loan ? *m_Loan : *m_Own; }
  Record* operator->() { return &**this; }

  // Added as the manager's Add would, or dropped while there is no manager.
  void HandOver() {
    if (!m_pManager) return;
    if (m_Loan) return (m_pManager->*AddLent)(std::move(m_Loan));
    (m_pManager->*Add)(std::move(*m_Own));
  }

 private:
  IRoteamentoManager* m_pManager;
  TListLoan<Record> m_Loan;
  std::optional<Record> m_Own;
};

using TLentOrderResult =
    TLentRecord<KrovanMessageResultRec, &IRoteamentoManager::LendOrderResult,
                &IRoteamentoManager::SafeAddLentOrderResult, &IRoteamentoManager::SafeAddOrderResult>;
using TLentOpenPosition =
    TLentRecord<AccountOpenPositionRec, &IRoteamentoManager::LendOpenPosition,
                &IRoteamentoManager::SafeAddLentOpenPosition, &IRoteamentoManager::SafeAddOpenPosition>;
using TLentDailyPosition =
    TLentRecord<AccountTotalPositionRec, &IRoteamentoManager::LendDailyPosition,
                &IRoteamentoManager::SafeAddLentDailyPosition, &IRoteamentoManager::SafeAddDailyPosition>;

// Gives what has been collected and leaves nothing behind.
template <class T>
T Detach(T& collected) {
  return std::exchange(collected, {});
}

template <class T>
void MoveToEnd(std::vector<T>& list, std::vector<T>& items) {
  list.insert(list.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

// The entry of a decoder's dispatch table for an inner type, or none for a type it does not decode.
template <class TEntry, std::size_t N>
const TEntry* FindByInnerType(const TEntry (&table)[N], decltype(TEntry::nInnerType) innerType) {
  const auto* found = std::ranges::find(table, innerType, &TEntry::nInnerType);
  return found != std::end(table) ? found : nullptr;
}

// For each byte of inner type, the place of its entry in a decoder's dispatch table, one past it, or 0 for a type that
// the table lacks; of entries of one type, the first. For a table of byte-sized types, made by the compiler.
template <class TEntry, std::size_t N>
requires(sizeof(TEntry::nInnerType) == 1 &&
         N < 255) constexpr std::array<std::uint8_t, 256> PlacesByInnerType(const TEntry (&table)[N]) {
  std::array<std::uint8_t, 256> places{};
  for (std::size_t i = N; i-- > 0;)
    places[static_cast<std::uint8_t>(table[i].nInnerType)] = static_cast<std::uint8_t>(i + 1);
  return places;
}

// The entry that those places give for an inner type, or none.
template <class TEntry, std::size_t N>
const TEntry* FindByInnerType(const TEntry (&table)[N], const std::array<std::uint8_t, 256>& places,
                              decltype(TEntry::nInnerType) innerType) {
  const std::uint8_t place = places[static_cast<std::uint8_t>(innerType)];
  return place != 0 ? &table[place - 1] : nullptr;
}

// A broker's decoding state, begun on its first message. Each state is held apart, so a reference to it stays good.
template <class TBrokerRec>
TBrokerRec& BrokerDecoding(std::vector<std::unique_ptr<TBrokerRec>>& brokers, std::int32_t nBrokerID) {
  for (const auto& broker : brokers) {
    if (broker->nBrokerID == nBrokerID) return *broker;
  }
  return *brokers.emplace_back(std::make_unique<TBrokerRec>(TBrokerRec{.nBrokerID = nBrokerID}));
}

// An account's decoding state under its broker, begun on the account's first message.
template <class TAccounts>
auto& AccountDecoding(TAccounts& accounts, const std::string& strAccountID) {
  const auto [entry, bAdded] = accounts.try_emplace(strAccountID);
  if (bAdded) entry->second.strAccountID = strAccountID;
  return entry->second;
}

// A structured entry of a heading and the record's block. A record that cannot be printed is still a good record.
// A record that can put its block after the heading puts both straight into the log; another's block is joined to the
// heading in the thread's block, which keeps its room.
void LogRecord(std::string_view errorPrefix, TLiteralText heading, std::initializer_list<TLogArg> args,
               const auto& record) {
  if (!IsStructuredLogOpen()) return;
  GuardedSilent(errorPrefix, [&] {
    if constexpr (requires { record.AppendTo(TFmtTarget::Log(), heading, args); }) {
      record.AppendTo(TFmtTarget::Log(), heading, args);
    } else {
      const TThreadFmtBlock block;
      block->Append(LiteralView(heading), args);
      *block = std::move(*block) + record.ToFmtBlock();
      LogStructured(*block);
    }
  });
}

// The service, its broker, its state and its protocol version, from a frame of outer id 4.
KrovanConnectionStateRec DecodeConnectionState(TByteSpan frame);

class TKrovanClientProcessor;
// Without a version there is no telling how a connected service lays out its messages: that is reported under the
// service's name and the routing connection starts again. Gives whether it was so.
bool ReconnectWithoutVersion(const KrovanConnectionStateRec& state, TKrovanClientProcessor& processor,
                             std::string_view service);

struct AccountOpenPositionRec;
struct AccountTotalPositionRec;
// The head of an open position that the routing and the wallet services share: account, sub-account, whether the
// list is whole, asset, which of the intraday, consolidated and yesterday's sides follow, the price and quantity
// status, and those sides; a side that does not follow has an unknown side and nothing else. Gives whether the list is
// whole.
bool ReadOpenPositionHead(TKrovanReader& in, AccountOpenPositionRec& position);
// The head of a day's totals that the routing and the wallet services share: account, sub-account, whether the list
// is whole, asset, today's bought and sold with their averages, the price and quantity status, and the consolidated
// bought and sold with their averages. Gives whether the list is whole.
bool ReadDailyPositionHead(TKrovanReader& in, AccountTotalPositionRec& position);

// A zlib block of records, which may inflate to 4,096 bytes at most.
class TInflatedBlock {
 public:
  // No bytes are an empty block. Others that do not inflate, or to too much, are an EZDecompressionError.
  explicit TInflatedBlock(TByteSpan compressed);
  // From the inflated size, the number of records, the compressed size in two bytes and the compressed bytes.
  TInflatedBlock(TKrovanReader& in, std::size_t& nCount);

  TKrovanReader Reader() const { return TKrovanReader(TByteSpan(m_arBytes).first(m_nSize)); }

 private:
  void Inflate(TByteSpan compressed);

  std::array<std::uint8_t, 4096> m_arBytes;
  std::size_t m_nSize = 0;
};

}  // namespace velmar
