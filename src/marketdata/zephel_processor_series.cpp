// The register of what is subscribed, the subscriptions of series, and the renewal of everything after a login.

#include <fmt/format.h>

#include <algorithm>
#include <ranges>

#include "core/mailboxes.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "marketdata/zephel_client.h"
#include "marketdata/zephel_messages.h"
#include "marketdata/zephel_processor.h"
#include "model/market/zephel_manager.h"
#include "model/ports/connector_sender.h"
#include "model/ports/data_manager.h"
#include "model/ports/market_data_feed.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TFrequencySerieUpdate;
using enum TSubscribeAction;
using enum TSubscriptionState;

// Stands for "no id" in both directions: SendSerieUnsubscription sends it because no answer is
// awaited, and ProcessSubscribeResponse uses it for a response whose id cannot be read.
constexpr std::int64_t c_nNoRequestID = -1;
// The only protocol byte after which ProcessSubscribeResponse reads a request id; for any other
// value it stops reading there.
constexpr std::uint8_t c_nSubscribeResponseProtocol = 0;

// False, with an error line, for the levels that have no real-time data.
bool CheckSubscribable(std::string_view operation, const TDataSerieIdentifier& serie) {
  if (serie.IsCacheable()) return true;
  AppendLogError("TZephelClientProcessor.{}: {} | Tentiva de subscribe de série sem subscribe", operation,
                 serie.ToString());
  return false;
}

// Reporting is all that happens here. The caller carries on and subscribes the series in real
// time, whatever frequency was requested.
void ReportUnsupportedFrequency(const TDataSerieSubscribeRequest& request) {
  const auto serie = request.DataSerieID.ToString();
  AppendLogError("TZephelClientProcessor.SubscribeDataSerie: {} | Got Unsupported Frequency", serie);
  SendStatistic(TVelmarStatisticType::stUnsupportedFrequency, FrequencySerieUpdateToStr(request.fsuFrequency), serie);
}

// The series is taken by value, so the caller's copy keeps the library's asset name, which is its
// key in the register, while the result carries the server's name for the frame.
TDataSerieIdentifier WithAsset(TDataSerieIdentifier serie, const TAssetIdentifier& asset) {
  serie.AssetID = asset;
  return serie;
}

// Unlike IsSubscribedToAny, this also counts what waits to be sent.
bool IsAnythingWanted(const TTickerRegister& ticker) {
  // A series counts by its mere presence in the map, because unsubscribing erases its entry. IV
  // ranks and the three streams have no entry to erase that way: they go to ssInactive instead and
  // are judged by their state.
  return !ticker.Series.empty() || std::ranges::any_of(std::views::values(ticker.IVRanks), IsSubscriptionActive) ||
         std::ranges::any_of(std::array{ticker.TinyBookState, ticker.TunnelState, ticker.IcebergState},
                             IsSubscriptionActive);
}

}  // namespace

// Expects the server's name of the asset, as DeTranslate gives it, and never creates a register.
// The pointer does not own anything: once the register is removed, for example by
// RemoveAssetRegisterIfUnused, it must not be used again.
TTickerRegister* TZephelClientProcessor::FindAssetRegister(const TAssetIdentifier& asset) const {
  const auto* entry = m_dctSubcridedAssets.Find(asset);
  return entry ? entry->get() : nullptr;
}

// Null comes back only for a clear asset, provided the stored entries are set. An asset the
// manager does not know as valid gets a register that is not stored: the caller can read
// AssetIsValid from it, but whatever is written to it is gone when the caller lets go. So nothing
// is remembered, or renewed, for an asset that was never valid.
std::shared_ptr<TTickerRegister> TZephelClientProcessor::GetAssetRegister(const TAssetIdentifier& asset) {
  if (asset.IsClear()) return nullptr;
  if (const auto* entry = m_dctSubcridedAssets.Find(asset)) return *entry;
  const bool valid = ZephelManager().IsAssetValid(asset);
  m_Log("TZephelClientProcessor.GetAssetRegister: {} AssetValid={}", asset.ToString(), BoolToStr(valid));
  auto ticker = std::make_shared<TTickerRegister>(TTickerRegister{.AssetID = asset, .AssetIsValid = valid});
  if (valid) m_dctSubcridedAssets.Add(asset, ticker);
  return ticker;
}

// Call this only after the subscription has been erased or set to ssInactive, since otherwise it
// still counts as wanted and the register stays.
void TZephelClientProcessor::RemoveAssetRegisterIfUnused(const TAssetIdentifier& asset) {
  const auto* ticker = FindAssetRegister(asset);
  if (ticker && !IsAnythingWanted(*ticker)) m_dctSubcridedAssets.Remove(asset);
}

bool TZephelClientProcessor::IsAssetSubscribed(const TAssetIdentifier& asset) const {
  const auto* ticker = FindAssetRegister(asset);
  return ticker && ticker->IsSubscribedToAny();
}

bool TZephelClientProcessor::CanSubscribeByRules(const TAssetIdentifier& asset) const {
  return ZephelManager().CanSubscribeByRules(asset, &m_Client);
}

// A replay server knows its assets only under names of its own.
bool TZephelClientProcessor::IsUntranslatedReplay(const TAssetIdentifier& asset,
                                                  const TAssetIdentifier& serverAsset) const {
  // An unchanged ticker means that DeTranslate found no other name for the replayed asset. For an
  // asset that is not replayed this is false, even though its name normally stays the same.
  return IsReplay(asset) && asset.strTicker == serverAsset.strTicker;
}

bool TZephelClientProcessor::IsOfThisService(const TAssetIdentifier& asset) const {
  // True for a replayed asset on a service that is not live (true != false) and for an ordinary
  // asset on a live one (false != true); the two mixed cases give false.
  return IsReplay(asset) != IsLiveService();
}

bool TZephelClientProcessor::ServesExchange(std::uint8_t nExchange) const {
  return ContainsServerExchange(m_Client.Exchanges(), FindServerExchange(m_Client.LoginExchanges(), nExchange));
}

// Nothing is sent from here directly. The request is queued under the series as its key, the same
// key that UnSubscribeDataSerie later withdraws; OnSubscribeDataSerie does the sending, with the
// request id it is given.
void TZephelClientProcessor::SubscribeDataSerie(const TDataSerieIdentifier& a_DataSerieID,
                                                TFrequencySerieUpdate a_fsuFrequency) {
  if (!CheckSubscribable("SubscribeDataSerie", a_DataSerieID)) return;
  m_ssrDataSerie.Send(a_DataSerieID, {a_DataSerieID, a_fsuFrequency});
}

// Cancelled is returned where sending would be pointless: the series is already subscribed or its
// asset is invalid. NotSent covers a lost connection, a failed send, a refusal by the rules and a
// series or asset that cannot be used at all.
TSendOutcome TZephelClientProcessor::OnSubscribeDataSerie(const TDataSerieSubscribeRequest& request,
                                                          std::int64_t nRequestID) {
  const auto& serie = request.DataSerieID;
  const auto serverAsset = DeTranslate(serie.AssetID);
  if (IsUntranslatedReplay(serie.AssetID, serverAsset)) {
    AppendLogError("TZephelClientProcessor.SubscribeDataSerie: {} | Não foi possível traduzir o ativo de replay: {}",
                   serie.ToString(), serverAsset.ToFileName());
    return TSendOutcome::NotSent;
  }
  if (!CheckSubscribable("OnSubscribeDataSerie", serie)) return TSendOutcome::NotSent;
  const auto ticker = GetAssetRegister(serverAsset);
  if (!ticker) return TSendOutcome::NotSent;

  // The servers only serve real time.
  if (request.fsuFrequency != fsuRealTime) ReportUnsupportedFrequency(request);
  // The series is recorded before the connection is checked, so that GetSubscribeAllList finds it
  // after the next login even if nothing can go out now. try_emplace leaves an existing entry
  // alone, which keeps its bSubscribed for the test below.
  if (ticker->AssetIsValid) ticker->Series.try_emplace(serie, TDataSerieSubscribeState{serie});
  // For an invalid asset no entry was made, and the empty state takes its place. With a working
  // connection the code then gets as far as SendSerieSubscription, which reports the failure to
  // the waiting series.
  const auto entry = ticker->Series.find(serie);
  const auto state = entry == ticker->Series.end() ? TDataSerieSubscribeState::Empty() : entry->second;

  const bool canSend = CanSendMessage();
  if (!canSend || (state.bSubscribed && state.fsuFrequency == fsuRealTime)) {
    m_Log("TZephelClientProcessor.SubscribeDataSerie: [{}] | {}{} | Subscribed={} Frequency={}{}",
          canSend ? "SameFrequency" : "Failed", serie.ToString(), RequestIDToLogText(nRequestID),
          BoolToStr(state.bSubscribed), FrequencySerieUpdateToStr(state.fsuFrequency),
          canSend ? "" : " |" + GetStatusText());
    // The connection does not matter here, only the entry: a series marked as subscribed cancels
    // the request even while offline, and one not yet subscribed gives NotSent.
    return state.bSubscribed ? TSendOutcome::Cancelled : TSendOutcome::NotSent;
  }
  if (state.fsuFrequency != fsuRealTime) {
    TExceptionObject::SilentException(
        this, fmt::format("TZephelClientProcessor.SubscribeDataSerie : Unsupported Frequency | DS={} Request={} "
                          "FixedRequest={}",
                          FrequencySerieUpdateToStr(state.fsuFrequency),
                          FrequencySerieUpdateToStr(request.fsuFrequency), FrequencySerieUpdateToStr(fsuRealTime)));
  }
  // OnSendInfoTickerRequest sets Requested, so further daily series of the asset do not ask again.
  // The library's name is passed because that method translates it by itself.
  if (serie.IsDailySerie() && !ticker->Requested) m_Client.RequestNewInfoTickerDynamic(serie.AssetID);
  return SendSerieSubscription(*ticker, request, nRequestID);
}

// The caller must have checked the connection and that the series is not subscribed yet; neither
// is tested again before the send.
TSendOutcome TZephelClientProcessor::SendSerieSubscription(TTickerRegister& ticker,
                                                           const TDataSerieSubscribeRequest& request,
                                                           std::int64_t nRequestID) {
  const auto& serie = request.DataSerieID;
  const auto log = [&](std::string_view outcome, const std::string& subject) {
    m_Log("TZephelClientProcessor.SubscribeDataSerie: [{}] | {}{}", outcome, subject, RequestIDToLogText(nRequestID));
  };
  if (!ticker.AssetIsValid) {
    log("InvalidAsset", serie.ToString());
    // Without this message the series would go on waiting for a first item that cannot come, as no
    // request goes out and so no response will arrive either.
    NotifySubscribeFailed(serie);
    return TSendOutcome::Cancelled;
  }
  // The entry made by OnSubscribeDataSerie stays in the register, so the series is considered
  // again at the next login, when GetSubscribeAllList asks the rules anew.
  if (!CanSubscribeByRules(ticker.AssetID)) {
    log("Rules Failed", serie.ToString());
    return TSendOutcome::NotSent;
  }
  // Counted before the send, so an attempt that ends in SocketFail is included.
  CountSubscription(&TSubscriberCounts::nDataSerie);
  const bool sent =
      SendRequest(BuildDataSerieSubscription(WithAsset(serie, ticker.AssetID), true, fsuRealTime, nRequestID));
  // The connection is asked about a second time because it may drop during the send. The series is
  // marked as subscribed only if the frame went out and the connection still stands; otherwise a
  // later request is not turned away as a duplicate.
  ticker.Series.insert_or_assign(serie, TDataSerieSubscribeState{serie, sent && CanSendMessage()});
  log(sent ? "Success" : "SocketFail", request.ToString());
  return sent ? TSendOutcome::Sent : TSendOutcome::NotSent;
}

// Posted rather than called, because the receiver works on the calculation thread. The series
// travels along, so the receiver can tell which one of the asset's series is meant.
void TZephelClientProcessor::NotifySubscribeFailed(const TDataSerieIdentifier& serie) {
  SafePostThreadMessage(g_CalcDaemonThreadID, WM_SUBSCRIBE_FAIL, serie.AssetID, std::optional(serie));
}

void TZephelClientProcessor::ProcessSubscribeResponse(TByteSpan frame) {
  using enum TSubscribeResult;
  constexpr std::string_view operation = "TZephelClientProcessor.ProcessSubscribeResponse";
  // The fields have to be read in the order they arrive: protocol byte, request id, result byte,
  // message text. That is why the error text is put together before it is known whether it will be
  // needed.
  auto& in = DecodeFrom(frame, c_nLongHeader);
  const auto protocol = in.GetByteFromBuffer();
  const auto requestID = protocol == c_nSubscribeResponseProtocol ? in.GetInt64FromBuffer() : c_nNoRequestID;
  // Catches both an unknown protocol, through the -1 set above, and a negative id sent by the
  // server.
  if (requestID < 0) return m_Log("{}: [Unknown] | Protocol={}", operation, protocol);
  const TSubscribeResult result{in.GetByteFromBuffer()};
  const auto error = fmt::format("RequestID={} ErrorCode={} Message=\"{}\"", requestID, SubscribeResultToStr(result),
                                 in.GetStringFromBufferUTF8());

  std::string subject;
  // The response does not say what kind of request it answers, so the id is looked up among the
  // tiny books first and then among the series. An id that neither knows is logged and changes
  // nothing.
  auto asset = m_ssrTinyBook.Done(requestID);
  if (asset) {
    subject = "[TinyBook] | " + asset->ToFileName();
  } else if (const auto request = m_ssrDataSerie.Done(requestID)) {
    asset = request->DataSerieID.AssetID;
    subject = "[DataSerie] | " + request->ToString();
    // Also on success: it ends the series' wait for a first item, which a quiet asset may never send.
    NotifySubscribeFailed(request->DataSerieID);
  } else {
    return m_Log("{}: [NotFound] | {}", operation, error);
  }

  // Only an unknown asset is taken out of use. Other errors are just logged and leave the register
  // as it is.
  if (result == srUnknownAsset) DoAssetRemove(*asset);
  // srAlreadySubscribed counts as success, since the server then delivers the data just the same.
  if (!IsOneOf(result, srOK, srAlreadySubscribed)) return m_Log("{}: [Error] | {} | {}", operation, subject, error);
  m_Log("{}: {} | RequestID={} Result={}", operation, subject, requestID, SubscribeResultToStr(result));
}

void TZephelClientProcessor::SendSerieUnsubscription(const TDataSerieIdentifier& serie,
                                                     const TAssetIdentifier& serverAsset) {
  SendRequest(BuildDataSerieSubscription(WithAsset(serie, serverAsset), false, fsuRealTime, c_nNoRequestID));
}

void TZephelClientProcessor::UnSubscribeDataSerie(const TDataSerieIdentifier& serie) {
  // A request still waiting, or still unanswered, would bring the series back: when it has room, or after an outage.
  const bool freed = m_ssrDataSerie.Withdraw(serie);
  // The register is keyed by the server's name, but the series inside it by the library's, so the
  // lookup needs the translation and the erase below does not.
  const auto serverAsset = DeTranslate(serie.AssetID);
  auto* ticker = FindAssetRegister(serverAsset);
  // The entry goes even when the connection is down, and with it the renewal after the next login.
  // The erased count also keeps an unsubscription from being sent for a series that was not
  // registered.
  if (ticker && ticker->Series.erase(serie) > 0) {
    if (CanSendMessage()) {
      SendSerieUnsubscription(serie, serverAsset);
      m_Log("TZephelClientProcessor.UnSubscribeDataSerie [Sent]: {}", serie.ToString());
      RemoveAssetRegisterIfUnused(serverAsset);
    } else {
      m_Log("TZephelClientProcessor.UnSubscribeDataSerie : [NotSend] {}{}", serie.ToString(), GetStatusText());
    }
  }
  // Waiting requests are let through last, after the unsubscription has gone out and the register
  // is up to date.
  if (freed) m_ssrDataSerie.Resume();
}

void TZephelClientProcessor::UnSubscribeAllDataSeries(const TAssetIdentifier& asset) {
  const auto serverAsset = DeTranslate(asset);
  // Requests that still wait are not in the register yet.
  const bool freed = m_ssrDataSerie.WithdrawIf([&](const TDataSerieIdentifier& serie) {
    return DeTranslate(serie.AssetID) == serverAsset && IsOfThisService(serie.AssetID);
  });
  if (auto* ticker = FindAssetRegister(serverAsset)) {
    // The predicate also does the sending, once for each series it erases. Series of the other
    // kind, replayed or live, are kept although they share the register.
    std::erase_if(ticker->Series, [&](const auto& entry) {
      const auto& serie = entry.first;
      if (!IsOfThisService(serie.AssetID)) return false;
      if (CanSendMessage()) {
        SendSerieUnsubscription(serie, serverAsset);
        m_Log("TZephelClientProcessor.UnSubscribeAllDataSeries : {}", serie.ToString());
      }
      return true;
    });
    RemoveAssetRegisterIfUnused(serverAsset);
  }
  if (freed) m_ssrDataSerie.Resume();
}

// Prepares the register for a new login: what was subscribed becomes ssUnsubscribed, which still
// counts as wanted, and what was ssInactive stays so. If a tiny book kept ssSubscribed,
// OnSendTinyBookRequest would cancel its renewal as a duplicate.
void TZephelClientProcessor::UnsubscribeAll() {
  for (const auto& ticker : m_dctSubcridedAssets.Values()) {
    if (!IsOfThisService(ticker->AssetID) || !ServesExchange(ticker->AssetID.nBolsa)) continue;
    for (auto* state : {&ticker->TinyBookState, &ticker->TunnelState, &ticker->IcebergState}) {
      if (IsSubscriptionActive(*state)) *state = ssUnsubscribed;
    }
    ticker->UnsubscribeAllSeries();
    ticker->UnsubscribeAllIVRank();
  }
}

// In the order of sending: real time first, and otherwise as gathered.
std::vector<TSubscribeActionRec> TZephelClientProcessor::GetSubscribeAllList() const {
  // The list is a copy of what is wanted, so SubscribeAll can walk through it while the renewals
  // change the register.
  std::vector<TSubscribeActionRec> list;
  for (const auto& [asset, ticker] : m_dctSubcridedAssets) {
    if (!ticker->AssetIsValid) {
      // An asset that DoAssetRemove marked as invalid keeps its register. It is skipped here until
      // ticker information marks it as valid again.
      m_Log("TZephelManager.GetSubscribeAllList: [InvalidAsset] | {}", asset.ToString());
    } else if (IsOfThisService(asset) && CanSubscribeByRules(asset) && ticker->CanSubscribeAll() &&
               ServesExchange(asset.nBolsa)) {
      GatherRenewals(*ticker, list);
    }
  }
  // The sort must be stable to keep the gathered order among entries that compare as equal.
  std::ranges::stable_sort(list, TSubscribeActionRecFrequencyComparer{});
  return list;
}

void TZephelClientProcessor::GatherRenewals(const TTickerRegister& ticker,
                                            std::vector<TSubscribeActionRec>& list) const {
  const auto& asset = ticker.AssetID;
  const auto add = [&](TSubscribeAction action) -> TSubscribeActionRec& {
    // The daily series only fills the field for actions that concern the whole asset; Renew reads
    // DataSerieID for saDataSerie alone.
    return list.emplace_back(TSubscribeActionRec{action, asset, TDataSerieIdentifier::CreateDailySerie(asset)});
  };

  for (const auto& [serie, state] : ticker.Series) {
    if (IsOfThisService(serie.AssetID)) list.push_back({saDataSerie, asset, serie, state.fsuFrequency});
  }
  // A tiny book is renewed only if the register holds at least one series. IV ranks, tunnel and
  // iceberg below do not depend on that.
  if (ticker.Series.empty()) {
    m_Log("TZephelClientProcessor.GetSubscribeAllList: [NotSubscribed] | {} HasSeries=False", asset.ToString());
  } else if (IsSubscriptionActive(ticker.TinyBookState)) {
    add(saTinyBook);
  }

  for (const auto& [key, state] : ticker.IVRanks) {
    if (state != ssUnsubscribed) continue;
    // Only maturities before the server's current date are left out: one that ended yesterday is
    // skipped, one that ends today is still renewed.
    if (key.stType == TIVRankSubscribeType::stMaturity && key.dtMaturity < DateOf(GetServerDateTime())) {
      m_Log("TZephelClientProcessor.GetSubscribeAllList: [IVRank NotSubscribed] | Maturity={}",
            DateToStr(key.dtMaturity));
    } else {
      // The request is complete except for the asset's name: it holds the server's here, and Renew
      // replaces it with the library's.
      add(saIVRank).pData = TIVRankRequest{asset, true, key.stType, key.dtMaturity};
    }
  }
  if (IsSubscriptionActive(ticker.TunnelState)) add(saTunnel);
  if (IsSubscriptionActive(ticker.IcebergState)) add(saIceberg);
}

// A register holds the server's name of a replayed asset, and the subscriptions take the library's, as when they
// were first made; a series keeps the library's name in the register.
void TZephelClientProcessor::Renew(const TSubscribeActionRec& entry) {
  const auto asset = [&] { return Translate(entry.AssetID); };
  switch (entry.saAction) {
    case saDataSerie:
      if (!CheckSubscribable("SubscribeAll", entry.DataSerieID)) return;
      // Renewed in real time, whatever frequency was gathered, as this is the only one that is
      // sent to the servers.
      return m_ssrDataSerie.Send(entry.DataSerieID, {entry.DataSerieID, fsuRealTime});
    case saTinyBook: return SubscribeTinyBook(asset());
    case saIVRank: {
      auto request = *entry.pData;
      // SubscribeIVRank applies DeTranslate itself, so it has to start from the library's name.
      // The request is a copy, because the list entry is read-only.
      request.AssetID = Translate(request.AssetID);
      return SubscribeIVRank(request);
    }
    case saTunnel: return SubscribeTunnel(asset());
    case saIceberg: return SubscribeIcebergInfo(asset());
  }
}

void TZephelClientProcessor::SubscribeAll() {
  // The word is cleared once the last part of a search result has arrived, so a word still set
  // means a search without a complete answer, which is repeated.
  if (!m_strLastSearchWord.empty()) RequestTickerList(m_LastRquestTickerList);

  const auto list = GetSubscribeAllList();
  std::map<TSubscribeAction, int> renewed;
  for (const auto& entry : list) {
    // Entries not reached stay in the register and are gathered again at the next login.
    if (!CanSendMessage()) break;
    // The register may have been removed since the list was made. Renewing such an entry would
    // make GetAssetRegister create it again for something nobody wants any more.
    if (!m_dctSubcridedAssets.ContainsKey(entry.AssetID)) continue;
    Renew(entry);
    ++renewed[entry.saAction];
  }
  // Total counts what was gathered, the others what was handed on. If the connection drops after
  // three of five entries, Total is 5 and the rest add up to 3. An action that did not occur shows
  // as 0.
  m_Log("TZephelClientProcessor.SubscribeAll: Total={} DataSerie={} TinyBook={} IVRank={} Tunnel={} Iceberg={}",
        list.size(), renewed[saDataSerie], renewed[saTinyBook], renewed[saIVRank], renewed[saTunnel],
        renewed[saIceberg]);
  if (!CanSendMessage()) m_Log("TZephelClientProcessor.SubscribeAll: [Aborted] | {}", GetStatusText());
}

void TZephelClientProcessor::DoAssetRemove(const TAssetIdentifier& asset) {
  m_Log("TZephelClientProcessor.DoAssetRemove: {}", asset.ToString());
  auto& manager = ZephelManager();
  // Has to be read before SetInvalidAsset below. It limits the message to the host to the first
  // removal, so a second response about the same asset does not repeat it.
  const bool wasValid = manager.IsAssetValid(asset);
  // These come back to the asset's client as requests.
  auto* hub = g_MarketDataFeed.load();
  if (hub) {
    hub->UnSubscribeAllDataSeries(asset);
    hub->UnsubscribeTinyBook(asset);
    hub->UnsubscribeAllIVRanks(asset);
  }

  manager.SetInvalidAsset(asset, &m_Client);
  if (auto* host = g_ConnectorSender.load(); host && wasValid) host->AddInvalidTicker(asset);
  // The register is kept and only marked, which is enough for GetSubscribeAllList to pass over the
  // asset.
  if (auto* ticker = FindAssetRegister(asset)) ticker->AssetIsValid = false;
  if (auto* data = g_DataManager.load()) data->SetAssetInvalid(asset);

  if (!hub || !IsReplay(asset)) return;
  // An id of -1 means that no replay belongs to the asset, so there is no status to ask for.
  if (const auto replayID = manager.GetReplayID(asset); replayID != -1) hub->ReplayStatus(asset.nBolsa, replayID);
}

}  // namespace velmar
