// Subscriptions to books, IV ranks, tunnels, icebergs and the streams of whole exchanges.

#include <fmt/format.h>

#include "marketdata/zephel_processor.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TSubscriptionState;
using enum TZephelRequest;

// The server's identifier follows in parentheses where it differs.
std::string AssetText(const TAssetIdentifier& asset, const TAssetIdentifier& serverAsset) {
  return asset == serverAsset ? asset.ToString() : fmt::format("{}({})", asset.ToString(), serverAsset.ToString());
}

void LogUntranslated(std::string_view operation, const TAssetIdentifier& asset) {
  AppendLogError("TZephelClientProcessor.{} : Não foi possível traduzir o ativo de replay : {}", operation,
                 asset.ToString());
}

}  // namespace

// What differs between the two books: the name used in log lines and the pair of request ids.
// SubscribeBook and UnsubscribeBook hold the common course, and the list of books is passed
// separately.
struct TZephelClientProcessor::TBookKind {
  std::string_view strName;
  TZephelRequest SubscribeID;
  TZephelRequest UnsubscribeID;

  static constexpr TBookKind Offers() { return {"OfferBook", zrSubscribeOfferBook, zrUnsubscribeOfferBook}; }
  static constexpr TBookKind Prices() { return {"PriceBook", zrSubscribePriceBook, zrUnsubscribePriceBook}; }
};

// What differs between tunnel and iceberg. The member pointer selects the state inside whichever
// register is at hand, and the one builder makes both the subscription and its opposite, depending
// on bSubscribe.
struct TZephelClientProcessor::TStreamKind {
  std::string_view strName;
  TSubscriptionState TTickerRegister::*State;
  TRequestFrame (*BuildRequest)(const TAssetIdentifier& asset, bool bSubscribe);

  static constexpr TStreamKind Tunnel() { return {"Tunnel", &TTickerRegister::TunnelState, BuildTunnelSubscription}; }
  static constexpr TStreamKind Iceberg() {
    return {"IcebergInfo", &TTickerRegister::IcebergState, BuildIcebergSubscription};
  }
};

// A book is listed even when the request cannot go out, because every listed book is asked for after a login.
void TZephelClientProcessor::SubscribeBook(const TBookKind& kind, TAssetIDList& list, const TAssetIdentifier& asset,
                                           bool bForce) {
  const auto serverAsset = DeTranslate(asset);
  m_Log("TZephelClientProcessor.Subscribe{} :{} Forced:{}", kind.strName, serverAsset.ToString(), BoolToStr(bForce));
  // A forced call sends the request again without looking at the list or adding to it, so it suits
  // a book that is already listed. An unforced call for a listed book is refused and sends
  // nothing.
  if (!bForce) {
    if (list.Contains(serverAsset)) {
      return AppendLogError("TZephelClientProcessor.Subscribe{}: Subscribe já solicitado para o ativo {}", kind.strName,
                            serverAsset.ToString());
    }
    // The list holds the server's names, so every lookup has to translate first, as
    // UnsubscribeBook and IsBookToRefresh do.
    list.push_back(serverAsset);
  }
  if (CanSendMessage()) SendRequest(BuildBookRequest(kind.SubscribeID, serverAsset));
}

void TZephelClientProcessor::UnsubscribeBook(const TBookKind& kind, TAssetIDList& list, const TAssetIdentifier& asset) {
  const auto serverAsset = DeTranslate(asset);
  m_Log("TZephelClientProcessor.Unsubscribe{} :{}", kind.strName, serverAsset.ToString());
  // Taken off the list even while offline, so that it is not asked for after the next login. A
  // book that was not listed changes nothing here, yet the request below still goes out.
  std::erase(list, serverAsset);
  if (CanSendMessage()) SendRequest(BuildBookRequest(kind.UnsubscribeID, serverAsset));
}

bool TZephelClientProcessor::IsBookToRefresh(const TAssetIDList& list, const TAssetIdentifier& asset) const {
  m_Log("TZephelClientProcessor.RefreshSubscribeOfferBook: {}", asset.ToString());
  return list.Contains(DeTranslate(asset));
}

void TZephelClientProcessor::SubscribeOfferBook(const TAssetIdentifier& asset, bool bForce) {
  SubscribeBook(TBookKind::Offers(), m_lstOfferBook, asset, bForce);
}

void TZephelClientProcessor::UnsubscribeOfferBook(const TAssetIdentifier& asset) {
  UnsubscribeBook(TBookKind::Offers(), m_lstOfferBook, asset);
}

// The order matters: unsubscribing takes the book off the list, and without that the unforced
// subscription would be refused as already requested. A book that is not listed is left alone, so
// a refresh never starts a new subscription.
void TZephelClientProcessor::RefreshSubscribeOfferBook(const TAssetIdentifier& asset) {
  if (!IsBookToRefresh(m_lstOfferBook, asset)) return;
  UnsubscribeOfferBook(asset);
  SubscribeOfferBook(asset, false);
}

void TZephelClientProcessor::SubscribePriceBook(const TAssetIdentifier& asset, bool bForce) {
  SubscribeBook(TBookKind::Prices(), m_lstPriceBook, asset, bForce);
}

void TZephelClientProcessor::UnsubscribePriceBook(const TAssetIdentifier& asset) {
  UnsubscribeBook(TBookKind::Prices(), m_lstPriceBook, asset);
}

// Works like RefreshSubscribeOfferBook and depends on the same order of the two calls.
void TZephelClientProcessor::RefreshSubscribePriceBook(const TAssetIdentifier& asset) {
  if (!IsBookToRefresh(m_lstPriceBook, asset)) return;
  UnsubscribePriceBook(asset);
  SubscribePriceBook(asset, false);
}

// The asset serves as both key and request. It stays in the library's name, which is what
// UnSubscribeTinyBook withdraws by; translation waits until OnSendTinyBookRequest.
void TZephelClientProcessor::SubscribeTinyBook(const TAssetIdentifier& asset) { m_ssrTinyBook.Send(asset, asset); }

// Cancelled means that sending would be pointless, because the asset is invalid or the book is
// already subscribed. NotSent means that the request did not go out for another reason:
// connection, rules, translation or a failed send.
TSendOutcome TZephelClientProcessor::OnSendTinyBookRequest(const TAssetIdentifier& asset, std::int64_t nRequestID) {
  const auto serverAsset = DeTranslate(asset);
  if (IsUntranslatedReplay(asset, serverAsset)) {
    LogUntranslated("SubscribeTinyBook", asset);
    return TSendOutcome::NotSent;
  }
  const auto log = [&](std::string_view outcome, const std::string& subject, std::string_view details = {}) {
    m_Log("TZephelClientProcessor.SubscribeTinyBook: [{}] | {}{}{}", outcome, subject, RequestIDToLogText(nRequestID),
          details);
  };
  const auto ticker = GetAssetRegister(serverAsset);
  if (!ticker || !ticker->AssetIsValid) {
    log("InvalidAsset", asset.ToString());
    return TSendOutcome::Cancelled;
  }

  auto& state = ticker->TinyBookState;
  // While offline the book is marked ssUnsubscribed, that is wanted but not sent, so
  // GatherRenewals can pick it up after a login. One already subscribed keeps its state and only
  // cancels the request.
  if (const bool subscribed = state == ssSubscribed; subscribed || !CanSendMessage()) {
    if (!subscribed) state = ssUnsubscribed;
    log("Failed", asset.ToString(),
        fmt::format(" | bCancel={} | TickerActive= {} | {}", BoolToStr(subscribed),
                    BoolToStr(IsSubscriptionActive(state)), GetStatusText()));
    return subscribed ? TSendOutcome::Cancelled : TSendOutcome::NotSent;
  }
  // A refusal by the rules leaves the state untouched. In a register that was just created it
  // stays inactive, unlike the tunnel and iceberg streams, which are marked as wanted before the
  // rules are asked.
  if (!CanSubscribeByRules(serverAsset)) {
    log("Rules Failed", asset.ToString());
    return TSendOutcome::NotSent;
  }
  CountSubscription(&TSubscriberCounts::nTinyBook);
  const bool sent = SendRequest(BuildTinyBookSubscription(serverAsset, nRequestID));
  // A failed send still leaves the book wanted, and a later request is not mistaken for a
  // duplicate.
  state = sent ? ssSubscribed : ssUnsubscribed;
  log(sent ? "Success" : "SocketFail", AssetText(asset, serverAsset));
  return sent ? TSendOutcome::Sent : TSendOutcome::NotSent;
}

void TZephelClientProcessor::UnSubscribeTinyBook(const TAssetIdentifier& asset) {
  // A request still waiting, or still unanswered, would bring the tiny book back: when it has room, or after an outage.
  const bool freed = m_ssrTinyBook.Withdraw(asset);
  const auto serverAsset = DeTranslate(asset);
  // A book that was wanted but never sent passes this test too, so its state is also cleared.
  if (auto* ticker = FindAssetRegister(serverAsset); ticker && IsSubscriptionActive(ticker->TinyBookState)) {
    if (CanSendMessage()) SendRequest(BuildTinyBookUnsubscription(serverAsset));
    // Must come before RemoveAssetRegisterIfUnused, which would otherwise still see the book as
    // wanted. That call may destroy the register, so ticker is not used after it.
    ticker->TinyBookState = ssInactive;
    m_Log("TZephelClientProcessor.UnsubscribeTinyBook : {}({})", asset.ToString(), serverAsset.ToString());
    RemoveAssetRegisterIfUnused(serverAsset);
  }
  // Let through only now, so that waiting requests follow the unsubscription.
  if (freed) m_ssrTinyBook.Resume();
}

void TZephelClientProcessor::SubscribeIVRank(TIVRankRequest request) {
  constexpr std::string_view operation = "TZephelClientProcessor.SubscribeIVRank";
  // After this line the request carries the server's name, for the register and the frame, while
  // asset keeps the library's for the log. The translation is worked out before the exchange
  // overwrites the field.
  const auto asset = std::exchange(request.AssetID, DeTranslate(request.AssetID));
  if (IsUntranslatedReplay(asset, request.AssetID)) return LogUntranslated("SubscribeIVRank", asset);
  const auto ticker = GetAssetRegister(request.AssetID);
  if (!ticker) return;

  const auto key = IVRankKeyOfRequest(request);
  // A key seen for the first time starts as ssInactive, so unsubscribing something that was never
  // requested counts as no change and ends below.
  auto& state = ticker->IVRanks.try_emplace(key, ssInactive).first->second;
  // Subscribing needs a valid asset and is skipped if already done. Unsubscribing is allowed for
  // an invalid asset too, and also for a rank that is wanted but was never sent.
  const bool changes = request.bSubscribe ? ticker->AssetIsValid && state != ssSubscribed : IsSubscriptionActive(state);
  if (!changes) {
    if (!ticker->AssetIsValid) m_Log("{}: [InvalidAsset] | {}", operation, asset.ToString());
    return;
  }

  // Set before anything can fail. If the connection, the rules or the send stop a subscription, it
  // stays ssUnsubscribed, the one state for which GatherRenewals renews a rank; an unsubscription
  // stays inactive in any case.
  state = request.bSubscribe ? ssUnsubscribed : ssInactive;
  if (const bool canSend = CanSendMessage(); !canSend || !CanSubscribeByRules(request.AssetID)) {
    return m_Log("{}: [{}] | {} State={} |{}", operation, canSend ? "Rules Failed" : "Failed", asset.ToString(),
                 SubscriptionStateToStr(state), GetStatusText());
  }
  if (SendRequest(BuildIVRankSubscription(request)) && request.bSubscribe) state = ssSubscribed;
  m_Log("{}: [Success] | {} {} State={}", operation, AssetText(asset, request.AssetID), IVRankKeyToStr(key),
        SubscriptionStateToStr(state));
}

void TZephelClientProcessor::UnsubscribeAllIVRanks(const TAssetIdentifier& asset) {
  const auto serverAsset = DeTranslate(asset);
  auto* ticker = FindAssetRegister(serverAsset);
  if (!ticker) return;
  for (auto& [key, state] : ticker->IVRanks) {
    // The exchange stands first so that it runs for each entry: all ranks become inactive even
    // while offline, and only the sending is skipped.
    if (!IsSubscriptionActive(std::exchange(state, ssInactive)) || !CanSendMessage()) continue;
    SendRequest(BuildIVRankSubscription({serverAsset, false, key.stType, key.dtMaturity}));
    m_Log("TZephelClientProcessor.UnSubscribeIVRank: {} {}", AssetText(asset, serverAsset), IVRankKeyToStr(key));
  }
  // The inactive entries remain in the map but no longer count as wanted, so the register can go
  // if nothing else needs it. This has to wait until the loop over its ranks is over.
  RemoveAssetRegisterIfUnused(serverAsset);
}

// Unlike the other requests, these two name the asset as the library does.
void TZephelClientProcessor::SubscribeStream(const TStreamKind& kind, const TAssetIdentifier& asset) {
  const auto log = [&](std::string_view outcome) {
    m_Log("TZephelClientProcessor.Subscribe{}: {}{}", kind.strName, outcome, asset.ToString());
  };
  const auto ticker = GetAssetRegister(DeTranslate(asset));
  if (!ticker) return log("[TickerNotFound] | ");
  if (!ticker->AssetIsValid) return log("[InvalidAsset] | ");
  // A reference into the register, so the assignments below are what GatherRenewals reads later.
  auto& state = (*ticker).*kind.State;
  if (state == ssSubscribed) return;

  // Marked as wanted before the checks: a lost connection, a refusal by the rules or a failed send
  // all leave it in this state, to be tried again after the next login.
  state = ssUnsubscribed;
  if (!CanSendMessage()) return log("[Failed] |");
  if (!CanSubscribeByRules(ticker->AssetID)) return log("[Rules Failed] |");
  // The frame gets the library's name, whereas the rules above were asked about the register's,
  // which is the server's.
  if (SendRequest(kind.BuildRequest(asset, true))) state = ssSubscribed;
  log("[Success] |");
}

void TZephelClientProcessor::UnsubscribeStream(const TStreamKind& kind, const TAssetIdentifier& asset) {
  const auto log = [&](std::string_view outcome) {
    m_Log("TZephelClientProcessor.UnSubscribe{}: [{}] | {}", kind.strName, outcome, asset.ToString());
  };
  auto* ticker = FindAssetRegister(DeTranslate(asset));
  if (!ticker) return log("TickerNotFound");
  // The state is cleared first, so the stream is not renewed even if the connection is down and
  // nothing can be sent. A stream that was already inactive ends here without a log line.
  if (!IsSubscriptionActive(std::exchange(ticker->*kind.State, ssInactive))) return;
  if (!CanSendMessage()) return log("Failed");
  SendRequest(kind.BuildRequest(asset, false));
  log("Success");
}

void TZephelClientProcessor::SubscribeTunnel(const TAssetIdentifier& asset) {
  SubscribeStream(TStreamKind::Tunnel(), asset);
}

void TZephelClientProcessor::UnSubscribeTunnel(const TAssetIdentifier& asset) {
  UnsubscribeStream(TStreamKind::Tunnel(), asset);
}

void TZephelClientProcessor::SubscribeIcebergInfo(const TAssetIdentifier& asset) {
  SubscribeStream(TStreamKind::Iceberg(), asset);
}

void TZephelClientProcessor::UnSubscribeIcebergInfo(const TAssetIdentifier& asset) {
  UnsubscribeStream(TStreamKind::Iceberg(), asset);
}

// For the subscriptions that are not remembered, and so not renewed.
void TZephelClientProcessor::SendIfPossible(std::string_view operation, const TRequestFrame& frame) {
  // While offline SendRequest is not called at all, and nothing is stored. The log line is the
  // only trace, so a caller that still wants the data after a login has to ask again.
  const bool sent = CanSendMessage() && SendRequest(frame);
  m_Log("TZephelClientProcessor.{}: [{}]", operation, sent ? "Success" : "Failed");
}

void TZephelClientProcessor::SubscribeMarketTotals(std::uint8_t nExchange) {
  SendIfPossible("SubscribeMarketTotals", BuildMarketTotalsSubscription(nExchange, true));
}

void TZephelClientProcessor::UnsubscribeMarketTotals(std::uint8_t nExchange) {
  SendIfPossible("UnsubscribeMarketTotals", BuildMarketTotalsSubscription(nExchange, false));
}

void TZephelClientProcessor::RequestAssetStateListSubscription(const TAssetStateListRequest& request) {
  SendIfPossible("RequestAssetStateListSubscription", BuildAssetStateListSubscription(request));
}

}  // namespace velmar
