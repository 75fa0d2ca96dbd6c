// The event list: the server's replies, the stored form, and what others are told.
#include "series/calc_adjust_asset.h"

#include <fmt/format.h>

#include <algorithm>

#include "calc/calc_adjust_manager.h"
#include "calc/calc_daemon.h"
#include "calc/calc_log.h"
#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/checksums.h"
#include "core/log_text.h"
#include "loaders/base_data_loader.h"
#include "loaders/calc_data_loader.h"
#include "logging/usage_statistics.h"
#include "model/ports/market_data_feed.h"
#include "platform/encodings.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

// The bytes of an event without its texts: 1 for the type, 2 for the length of each text, 8 for
// each of four doubles and 1 for each of two flags. It must change together with WriteEvent and
// ReadEvent.
constexpr std::size_t c_nStoredFixedSize = 39;
constexpr std::int64_t c_nSlowSubscriber = 200 * NanosPerMilli;

std::size_t StoredSize(const TAdjustmentRec& event) {
  // The texts are written as ANSI, so their size is counted in characters and not in the bytes of
  // the strings held here.
  return c_nStoredFixedSize + Utf16Length(event.strObserv) + Utf16Length(event.strValue);
}

// The two flags are stored in the reverse of the record's order.
void WriteEvent(TByteWriter& out, const TAdjustmentRec& event) {
  out.Write(event.atTipo);
  out.Text(event.strObserv, AnsiStr16);
  out.Text(event.strValue, AnsiStr16);
  for (const double field : {event.dValue, event.dtAjuste, event.dtDeliber, event.dtPagamento}) out.Double(field);
  out.Boolean(event.bAfetaPreco);
  out.Boolean(event.bSoma);
}

TAdjustmentRec ReadEvent(TByteReader& in, const TAssetIdentifier& AssetID) {
  // The asset is not part of the stored form, so the caller supplies it. The fields must be read
  // in exactly the order in which WriteEvent puts them.
  TAdjustmentRec event{.AssetID = AssetID, .atTipo = in.Read<AdjustType>()};
  event.strObserv = in.Text(Str16);
  event.strValue = in.Text(Str16);
  for (double* field : {&event.dValue, &event.dtAjuste, &event.dtDeliber, &event.dtPagamento}) *field = in.Double();
  event.bAfetaPreco = in.Boolean();
  event.bSoma = in.Boolean();
  return event;
}

// Logs how the local events differ from the server's, for the statistic of a reload.
struct TDifferences {
  template <class Value, class ToText>
  void Compare(std::string_view kind, const Value& local, const Value& server, ToText toText) {
    // Doubles are compared exactly, as the checksum also takes in their bytes: a difference too
    // small to show in the text still counts.
    if (local == server) return;
    AppendLogError("TCalcAdjustAsset.AddAdjustList WRONG {} {} L= {}<>{} =S", kind, strAsset, toText(local),
                   toText(server));
    Note(kind);
  }

  void Compare(const TAdjustmentRec& local, const TAdjustmentRec& server) {
    const auto dateText = [](TDateTime date) { return DateToStr(ValidDateOrSentinel(date)); };
    // Each differing field counts once, so one event can add up to nine. The order matters for the
    // statistic, which names only the last kind found.
    Compare("TYPE", local.atTipo, server.atTipo, AdjustTypeToStr);
    Compare("OBSERV", local.strObserv, server.strObserv, std::identity{});
    Compare("VALUE", local.dValue, server.dValue, [](double value) { return FloatToStr(value); });
    Compare("VALUESTR", local.strValue, server.strValue, std::identity{});
    Compare("DATE", local.dtAjuste, server.dtAjuste, dateText);
    Compare("DELIB", local.dtDeliber, server.dtDeliber, dateText);
    Compare("PAG", local.dtPagamento, server.dtPagamento, dateText);
    Compare("SOMA", local.bSoma, server.bSoma, BoolToLogText);
    Compare("AFETA", local.bAfetaPreco, server.bAfetaPreco, BoolToLogText);
  }

  void Note(std::string_view kind) {
    // Only a view is kept. This holds because the kinds are string literals, which outlive the
    // object.
    strLastKind = kind;
    ++nCount;
  }

  std::string strAsset;
  std::string_view strLastKind;
  int nCount = 0;
};

}  // namespace

std::uint32_t AdjustmentChecksum(const TAdjustmentRec& Adjust) {
  // A plain sum that wraps at 32 bits. The order of events does not change it, which lets
  // AddAdjust extend the total of a list one event at a time.
  return Ord(Adjust.atTipo) + CheckSumText(Adjust.strObserv) + CheckSumText(Adjust.strValue) +
         CheckSumBytes(Adjust.dValue) + CheckSumBytes(Adjust.dtAjuste) + CheckSumBytes(Adjust.dtDeliber) +
         CheckSumBytes(Adjust.dtPagamento) + Adjust.bAfetaPreco + Adjust.bSoma;
}

std::uint32_t ListChecksum(std::span<const TAdjustmentRec> lstAdjusts) {
  std::uint32_t sum = 0;
  for (const TAdjustmentRec& event : lstAdjusts) sum += AdjustmentChecksum(event);
  return sum;
}

TCalcAdjustAsset::TCalcAdjustAsset(TAssetIdentifier a_AssetID, TCalcAdjustManager& a_Manager)
    : TCustomAdjustAsset(std::move(a_AssetID)), m_Manager(a_Manager) {}

TCustomAsset* TCalcAdjustAsset::FindMarketAsset() const {
  return m_Manager.Daemon().AssetManager().GetAsset(m_AssetID);
}

void TCalcAdjustAsset::SetData(IDailyHistory* a_Data) {
  m_Data = a_Data;
  // Both flags are set so that SendAdjusts cannot return early and works out the multipliers again
  // with the new history.
  m_bNeedSendAdjusts = m_bRecalculate = true;
  SendAdjusts(false);
}

void TCalcAdjustAsset::AddAdjust(TAdjustmentRec Adjust) {
  // The checksum is taken first, because the next line moves the event away. The multipliers
  // belong to the old list, so they are dropped until the next calculation.
  m_nChecksum += AdjustmentChecksum(Adjust);
  m_lstAdjusts.push_back(std::move(Adjust));
  m_lstAdjustMultipliers.clear();
  m_bRecalculate = true;
}

// Leaves m_nChecksum alone: ReplaceAdjusts sets it to 0 beforehand and MergeAdjusts overwrites it
// afterwards. The count must not exceed the size, since a larger one would append blank events.
void TCalcAdjustAsset::KeepFirstAdjusts(std::size_t nCount) {
  if (nCount == m_lstAdjusts.size()) return;
  m_lstAdjusts.resize(nCount);
  m_lstAdjustMultipliers.clear();
  m_bRecalculate = true;
}

void TCalcAdjustAsset::AddAdjustList(std::span<const TAdjustmentRec> lstAdjusts, std::uint32_t nChecksum) {
  const std::uint32_t oldChecksum = m_nChecksum;
  const std::size_t oldCount = m_lstAdjusts.size();
  // Copied now, because ReplaceAdjusts clears the flag, and the choice is needed again below.
  const bool restore = m_bRestore;
  // A full reload counts as a change even if the checksum stays the same, unless the list was
  // empty and remains so. A merge shows its changes through the checksum, and a rejected one
  // leaves it as it was.
  const bool changed = restore && (oldCount > 0 || !lstAdjusts.empty());
  restore ? ReplaceAdjusts(lstAdjusts) : MergeAdjusts(lstAdjusts, nChecksum);

  if (!m_lstAdjusts.empty() && DateOf(m_lstAdjusts.back().dtAjuste) == Today()) {
    AppendLogCalc("TCalcAdjustAsset.AddAdjustList : {} has an adjust today", m_AssetID.ToString());
  }
  if (changed || m_nChecksum != oldChecksum) {
    NotifyAdjustListChange();
    SendAdjusts(false);
  }
  AppendLogCalc("TCalcAdjustAsset.AddAdjustList: {} OldCount={} NewCount={} Changed={} Restore={}",
                m_AssetID.ToString(), oldCount, m_lstAdjusts.size(), BoolToLogText(changed), BoolToLogText(restore));
  if (changed) SendAdjusts(false);
}

void TCalcAdjustAsset::ReplaceAdjusts(std::span<const TAdjustmentRec> lstAdjusts) {
  // Must run before the list is cut, since it compares the old events with the new.
  ReportDifferences(lstAdjusts);
  // AddAdjust adds to the total, so it has to start from 0.
  const std::uint32_t oldChecksum = std::exchange(m_nChecksum, 0);
  KeepFirstAdjusts(0);
  for (const TAdjustmentRec& event : lstAdjusts) AddAdjust(event);
  // The full list is taken without a checksum test, so a mismatch cannot ask for reload after
  // reload. The next reply is merged again.
  m_bRestore = false;
  AppendLogCalc("TCalcAdjustAsset.AddAdjustList : Sent Full {} PrevChecksum: {} NewChecksum: {}", m_AssetID.ToString(),
                oldChecksum, m_nChecksum);
}

void TCalcAdjustAsset::ReportDifferences(std::span<const TAdjustmentRec> lstServer) const {
  TDifferences differences{m_AssetID.ToString()};
  // Events are compared by position, which makes sense only for lists of equal length. Otherwise
  // just the count is reported, and not even that when there were no local events.
  if (m_lstAdjusts.size() == lstServer.size()) {
    for (std::size_t i = 0; i < lstServer.size(); ++i) differences.Compare(m_lstAdjusts[i], lstServer[i]);
  } else if (!m_lstAdjusts.empty()) {
    AppendLogError("TCalcAdjustAsset.AddAdjustList WRONG COUNT {} L={}<>{}=S", differences.strAsset,
                   m_lstAdjusts.size(), lstServer.size());
    differences.Note("COUNT");
  }
  SendStatistic(TVelmarStatisticType::stChecksumAdjust, differences.strAsset, differences.strLastKind,
                std::to_string(differences.nCount));
}

// The reply stands for everything from its first day on.
void TCalcAdjustAsset::MergeAdjusts(std::span<const TAdjustmentRec> lstAdjusts, std::uint32_t nChecksum) {
  std::size_t kept = m_lstAdjusts.size();
  // An empty reply keeps the whole list, so its own checksum is tested against the server's.
  std::uint32_t sum = m_nChecksum;
  if (!lstAdjusts.empty()) {
    const TDateTime firstDay = DateOf(lstAdjusts.front().dtAjuste);
    const auto isReplaced = [&](const TAdjustmentRec& event) { return DateOf(event.dtAjuste) >= firstDay; };
    // With local events on days 1, 5 and 9 and a reply that starts on day 5, only the first is
    // kept, and days 5 and 9 come from the reply. This relies on both lists being in date order.
    // The time of day is ignored, so events of the same day are replaced too.
    kept = std::ranges::find_if(m_lstAdjusts, isReplaced) - m_lstAdjusts.begin();
    sum = ListChecksum(std::span(m_lstAdjusts).first(kept)) + ListChecksum(lstAdjusts);
  }

  // Nothing has been changed up to here, so a rejected reply leaves the old events in use until
  // the full list comes. In a replay the reply is accepted whatever its checksum.
  const bool accepted = sum == nChecksum || m_Manager.Daemon().ExchangeManager().IsReplay(m_AssetID);
  AppendLogCalc("TCalcAdjustAsset.AddAdjustList : {} : {} server={}<>{}=local",
                accepted ? "Checksum OK" : "Checksum Failed", m_AssetID.ToString(), nChecksum, sum);
  if (!accepted) {
    // Set before the request, so that the answer is taken as a full list and not merged again.
    m_bRestore = true;
    return RequestHistory(true);
  }
  KeepFirstAdjusts(kept);
  for (const TAdjustmentRec& event : lstAdjusts) AddAdjust(event);
  // The running total still includes the events cut off above, so it is replaced. In a replay this
  // can differ from the sum of the list.
  m_nChecksum = nChecksum;
}

void TCalcAdjustAsset::RequestHistory(bool bChecksumReload) const {
  if (IMarketDataFeed* feed = g_MarketDataFeed) feed->SubscribeAdjustHistory(m_AssetID, bChecksumReload, 0);
}

void TCalcAdjustAsset::SendAdjusts(bool bForceCalc) {
  if (!m_bNeedSendAdjusts && !m_bRecalculate && !bForceCalc) return;
  // Calculated before sending, so that the events and multipliers handed over belong together.
  if (m_bRecalculate || bForceCalc) CalcValues();
  m_bNeedSendAdjusts = false;
  if (TBaseDataLoader* main = g_DataLoader) main->AddAdjustFullSafe(m_AssetID, m_lstAdjusts, m_lstAdjustMultipliers);
  AppendLogCalc("TCalcAdjustAsset.SendAdjusts: Asset={} Count={}", m_AssetID.ToString(), m_lstAdjusts.size());
}

void TCalcAdjustAsset::ChangeAdjustView() {
  m_Shown = m_Manager.Shown();
  // Without events the view settings make no difference to a price, so no one is told.
  if (!m_lstAdjusts.empty()) NotifyAdjustListChange();
}

void TCalcAdjustAsset::NotifyAdjustListChange() {
  NotifyAdjustSubscribers(m_lstSubscribers, "TCalcAdjustAsset.NotifyAdjustListChange", [this](const auto& item) {
    const TStopwatch call;
    item.pValue->AdjustListChange(*this);
    // Each listener is timed on its own, so that a slow one can be named in the log.
    if (const std::int64_t took = call.ElapsedNanos(); took > c_nSlowSubscriber) {
      LogCalcPerformance("TCalcAdjustAsset.NotifyAdjustListChange : " + item.strName, took);
    }
  });
}

std::size_t TCalcAdjustAsset::ToStream(TByteWriter& out, std::size_t nCapacity, std::size_t nNext) const {
  const std::size_t start = out.Position();
  out.Byte(0);
  // The count is known only after the loop, so a 0 holds its place and is overwritten at start +
  // 1.
  out.Word(0);
  std::size_t index = nNext;
  // The block stays strictly below the capacity. With events of 39 bytes and a capacity of 81 only
  // one fits, as 3 + 39 + 39 is not below 81.
  for (; index < m_lstAdjusts.size() && out.Position() - start + StoredSize(m_lstAdjusts[index]) < nCapacity; ++index) {
    WriteEvent(out, m_lstAdjusts[index]);
  }
  out.At(start + 1).Word(static_cast<std::uint16_t>(index - nNext));
  // The caller passes this as the next nNext and is done when it equals the number of events. If
  // it comes back unchanged before that, the next event was too large for the capacity.
  return index;
}

bool TCalcAdjustAsset::FromStream(TByteSpan block) {
  TByteReader in(block, TShortRead::SkipToEnd);
  in.Skip(1);
  // The count is checked against the smallest size of an event before memory is set aside for it.
  std::vector<TAdjustmentRec> events(in.CheckedCount(in.Word(), c_nStoredFixedSize));
  for (TAdjustmentRec& event : events) event = ReadEvent(in, m_AssetID);
  // A short block does not stop the reading, so it is tested once at the end. The events are still
  // in a separate list, and a cut block therefore adds none of them.
  if (in.Overran()) return false;

  const std::size_t oldCount = m_lstAdjusts.size();
  // The events are appended, so a list stored in several blocks has to be read in the order in
  // which it was written. No one is told here; AddAdjust only marks the multipliers for the next
  // SendAdjusts.
  for (TAdjustmentRec& event : events) AddAdjust(std::move(event));
  AppendLogCalc("TCalcAdjustAsset.FromStream {} OldCount={} NewCount={}", m_AssetID.ToString(), oldCount,
                m_lstAdjusts.size());
  return true;
}

}  // namespace velmar
