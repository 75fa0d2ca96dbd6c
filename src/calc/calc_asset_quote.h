// The calculation thread's picture of one asset's trading day. What the connector thread and the host see of that day
// is worked out here. Owned by the asset, and used on that thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/custom_asset_quote.h"
#include "model/market/market_session.h"
#include "platform/numbers.h"

namespace velmar {

class IDailyHistory;
class TCalcAsset;

class TCalcAssetQuote final : public TCustomAssetQuote {
 public:
  // Sends the connector thread its first records.
  explicit TCalcAssetQuote(TCalcAsset& a_Parent);

  TCalcAsset& Asset() const { return m_Parent; }
  const TAssetIdentifier& GetAssetID() const;

  // Signals from the loader.

  // Daily records, and cancelled trades as IntraSignal.
  void AddQuotes(std::span<const QuoteAssetSignal> lstQuotes);
  // Waits for the first daily record since the last change of the connection.
  void AddLastClose(const AssetCloseRec& AssetClose);
  void AddAssetState(const TickState& State);
  void AddTheoreticalInfo(velmar::TheoreticalPrice Theoretical);
  void AddTinyBook(TinyBookAggregatedData TinyBookAgg);
  void AddIVRank(TIVRankSignal Signal);
  void AddTunnelSignal(const TTunnelSignal& a_Tunnel);
  void Connected() { m_nUpdateDaily = m_nUpdateLastClose = 0; }
  void Disconnected() { Connected(); }

  // Sends the connector thread both records again.
  void RefreshLastQuote();
  // These work with the asset's daily bars, when it has data.
  void InitializeData();
  void UpdateHistory();
  void ResetDaily();
  // Only a replay goes back in time.
  void SetQuoteIDFromGoBack(TQuoteIdentifier a_qidValue);

  // Listeners are not owned, and are dropped when they throw.

  void AddCotationSubscriber(ICalcAssetCotationNotifiable* a_Notifiable);
  void RemoveCotationSubscriber(const ICalcAssetCotationNotifiable* a_Notifiable);
  std::int32_t SubscriberCount() const { return m_lstCotationSubscribers.Count(); }
  void AddStateSubscriber(IAssetStateNotifiable* a_Notifiable) { m_lstStateSubscribers.Add(a_Notifiable); }
  void RemoveStateSubscriber(const IAssetStateNotifiable* a_Notifiable) { m_lstStateSubscribers.Remove(a_Notifiable); }

  // The day, with its pre-market and after-market when those are shown. A price that is not there is NegInfinity.

  double GetOpen() const { return Day().dOpen; }
  double GetMax() const { return Day().dMax; }
  double GetMin() const { return Day().dMin; }
  // The server's adjusted close while the daily record is of an earlier session.
  double GetClose() override;
  double GetVolume() const { return Day().sVolume; }
  double GetVolumeBuyer() const { return Day().sAgrVolBuy; }
  double GetVolumeSeller() const { return Day().sAgrVolSell; }
  std::int64_t GetQtd() const { return Day().nQtd; }
  std::int64_t GetQtdBuyer() const { return Day().nAgrQtdBuy; }
  std::int64_t GetQtdSeller() const { return Day().nAgrQtdSell; }
  std::uint32_t GetNegocios() const { return Day().nNegocios; }
  std::uint32_t GetNegociosBuyer() const { return Day().nAgrNegBuy; }
  std::uint32_t GetNegociosSeller() const { return Day().nAgrNegSell; }
  std::int64_t GetContratosOpen() const { return GetCurrentDailyQuote().nContOpen; }
  double GetAjuste() const { return GetCurrentDailyQuote().sAjuste; }
  double GetMarkPrice() const { return GetCurrentDailyQuote().dMarkPrice; }
  // In percent.
  double GetVariation();
  double Average() const { return m_dAverage; }
  double ProjectedVolume() const { return m_dVolProj; }
  double AjusteAnterior() const { return m_dAjusteAnterior; }
  std::int64_t LastTradeQtd() const { return m_nLastQtd; }

  TQuoteIdentifier QuoteID() const { return m_qidQuoteID; }
  TQuoteIdentifier LastQuoteID() const { return m_qidLastQuoteID; }
  TDateTime Date() const { return m_qidQuoteID.dtDate; }
  const TMarketSession& MarketSession() const { return m_MarketSession; }
  TDateTime GetMarketDate(TDateTime dtDate) const;
  std::int64_t UpdateDailyCount() const { return m_nUpdateDaily; }

  // Previous closes, adjusted for corporate events unless the name says otherwise.

  double GetLastClose() const { return LastCloseOf(m_AdjustedCloses); }
  double GetRawLastClose() const { return LastCloseOf(m_Closes); }
  double LastWeekClose() const { return m_AdjustedCloses.dWeek; }
  double LastMonthClose() const { return m_AdjustedCloses.dMonth; }
  double LastYearClose() const { return m_AdjustedCloses.dYear; }
  double Last12MonthsClose() const { return m_AdjustedCloses.d12Months; }
  double LastTrim() const { return m_dAdjustedLastTrim; }
  double LastSem() const { return m_dAdjustedLastSem; }
  double Last3MonthsClose() const { return m_dAdjustedLast3M; }
  double Last6MonthsClose() const { return m_dAdjustedLast6M; }

  // State, auction, best offers and volatility.

  TTickerState TickerState() const { return m_tsTickerState; }
  TStateChangeReason ChangeReason() const { return m_scrChangeReason; }
  TDateTime AssetReOpen() const { return m_dtReinicio; }
  double TheoreticalPrice() const { return m_Theoretical.dPrice; }
  std::int64_t TheoreticalQtd() const { return m_Theoretical.nQtd; }
  double BuyOfferPrice() const { return m_BuyOffer.dPrice; }
  std::int64_t BuyOfferQtd() const { return m_BuyOffer.nQtd; }
  double SellOfferPrice() const { return m_SellOffer.dPrice; }
  std::int64_t SellOfferQtd() const { return m_SellOffer.nQtd; }
  double IVRank() const { return m_dIVRank; }

 private:
  struct TCloses {
    double dDay = 0;
    double dWeek = 0;
    double dMonth = 0;
    double dYear = 0;
    double d12Months = 0;
    double dAfter = NegInfinity;  // of the previous day's after-market
  };

  struct TPriceAndQtd {
    // Whether that changed anything.
    bool Set(double price, std::int64_t quantity);

    double dPrice = 0;
    std::int64_t nQtd = 0;
  };

  // calc_asset_quote.cpp
  std::size_t CurrentIndex() const;
  const DailyQuoteRec& GetCurrentDailyQuote() const { return m_lstQuotes[CurrentIndex()]; }
  QuoteRec Day() const;
  static double LastCloseOf(const TCloses& closes);
  double CalcAveragePrice();
  TDateTime ExchangeNow() const;
  FullQuoteAssetSignal BuildQuoteSignal(std::int64_t nCalcSentTime);
  FullLastCloseAssetSignal BuildLastCloseSignal() const;
  void SendQuote(std::int64_t nCalcSentTime = 0);
  void SendLastClose() const;

  void NotifyCotationChange();
  void NotifyTinyBookChange();
  void NotifyTheoreticalChange();
  void NotifyStateChange(TTickerState a_tsPrevious);
  void LogStateChange(TTickerState a_tsPrevious) const;
  std::string AssetText() const { return GetAssetID().ToString(); }

  // calc_asset_quote_daily.cpp
  bool ApplySignal(const QuoteAssetSignal& Signal);
  void UpdateProjections();
  void CheckLevel();
  bool UpdateDaily(const DailyQuoteRec& Daily, TMarketSession& Session, std::int64_t nLastQtd,
                   TTradeType LastTradeType);
  void ChangeDay(const DailyQuoteRec& Daily);
  void LogFirstUpdates(const DailyQuoteRec& Daily) const;
  void AddNewQuoteToList(const DailyQuoteRec& Daily);
  void RefreshMarketTime(TQuoteIdentifier qidQuote);
  void RefreshSession(TDateTime dtDate);
  bool DeleteTrade(const IntraSignal& Trade);
  void ApplyLastClose(const AssetCloseRec& AssetClose);

  // calc_asset_quote_history.cpp
  void LoadFromHistory(IDailyHistory& Data);
  void LoadPreviousDay(IDailyHistory& Data);
  void StoreToday(IDailyHistory& Data);
  void ClearPreviousDay();
  DailyQuoteRec GetTodayDailyRecord() const;
  void UpdatePeriodCloses(IDailyHistory& Data);
  void UpdateQuarterCloses(IDailyHistory& Data);

  TCalcAsset& m_Parent;
  std::vector<DailyQuoteRec> m_lstQuotes;  // the latest one or two trading days, oldest first
  TMarketSession m_MarketSession;
  TQuoteIdentifier m_qidLastSession;
  TQuoteIdentifier m_qidQuoteID;
  TQuoteIdentifier m_qidLastQuoteID;
  TDateTime m_dtLastDaily = 0;
  TDateTime m_dtLastCloseRec = 0;

  double m_dAdjustedClose = 0;  // of the last-close record, while that belongs to the current session
  double m_dAjusteAnterior = 0;
  double m_dAverage = 0;
  double m_dVolProj = 0;
  std::int64_t m_nLastQtd = 0;
  TTradeType m_TradeType = TTradeType::ttNone;

  TCloses m_Closes;
  TCloses m_AdjustedCloses;
  double m_dAdjustedLastTrim = 0;
  double m_dAdjustedLastSem = 0;
  double m_dAdjustedLast3M = 0;
  double m_dAdjustedLast6M = 0;
  std::optional<AssetCloseRec> m_acDelayedCloseSignal;

  TTickerState m_tsTickerState = TTickerState::tsStateNone;
  TStateChangeReason m_scrChangeReason = TStateChangeReason::scrUnknown;
  TDateTime m_dtReinicio = 0;
  TPriceAndQtd m_Theoretical;
  TPriceAndQtd m_BuyOffer;
  TPriceAndQtd m_SellOffer;
  double m_dIVRank = 0;

  // Since the last change of the connection.
  std::int64_t m_nUpdateDaily = 0;
  std::int64_t m_nUpdateLastClose = 0;
  QuoteTimeStampTrack m_qttTimeStamp;
  bool m_bLogNewDailySignal = true;
  bool m_bLogStaleFallback = true;

  TListSubscriber<ICalcAssetCotationNotifiable> m_lstCotationSubscribers;
  TListSubscriber<IAssetStateNotifiable> m_lstStateSubscribers;
};

}  // namespace velmar
