// The quote of one live asset: the day's values, previous closes, best bid and ask, auction price, trading state and
// implied volatility. Owned by the asset and used on the connector thread, under the engine lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assets/book.h"
#include "assets/custom_asset_quote.h"
#include "assets/quote_text.h"

namespace velmar {

// A forward declaration is enough here because the header only names the collection in references
// and unique_ptr members; code that creates, walks or frees one needs the full type.
template <class Listener>
class TSubscriberCollection;

// What was traded in the pre-market or in the after-market.
struct TExtendedSessionQuote {
  double dOpen = 0;
  double dHigh = 0;
  double dLow = 0;
  double dClose = 0;
  double dVol = 0;
  std::uint32_t nQtd = 0;
  std::uint32_t nNegocios = 0;
  double dVolBuyer = 0;
  double dVolSeller = 0;
  std::uint32_t nQtdBuyer = 0;
  std::uint32_t nQtdSeller = 0;
  std::uint32_t nNegociosBuyer = 0;
  std::uint32_t nNegociosSeller = 0;

  // Compares the doubles exactly, with no tolerance. The defaulted comparison of TDay relies on
  // this one for its pre-market and after-market parts.
  bool operator==(const TExtendedSessionQuote&) const = default;
};

// The name is a view that owns no characters, so the text behind it must live at least as long as
// the AddCotationSubscriber call.
struct TCotationSubscription {
  bool bLog = false;
  std::string_view strName;  // for logs, beside the listener's class
  // Left false, AddCotationSubscriber also asks the data loader for the tiny book, but only for an
  // asset whose ManualTinyBookSubs is true. For other assets the flag changes nothing.
  bool bSkipSubscribeTinyBook = false;
};

class TAssetQuote final : public TCustomAssetQuote {
 public:
  // Calls the owner's GetMarketSession only once there are prices, so the owner may still be under construction.
  explicit TAssetQuote(TCustomAsset& a_Parent);
  // Has to be defined where TSubscriberCollection is a complete type, since it frees the
  // unique_ptr members. A destructor defaulted in this header would not compile for users that see
  // only the forward declaration.
  ~TAssetQuote() override;

  // The const covers the quote, not its owner: a caller holding a const quote still gets an asset
  // it can modify.
  TCustomAsset& Asset() const { return m_Parent; }
  const TAssetIdentifier& AssetID() const;

  // Updates. Each notifies the listeners of what it changed.

  void AddQuote(const FullQuoteAssetSignal& Signal);
  void AddTinyBook(const TinyBookAggregatedData& Data);
  void AddLastClose(const FullLastCloseAssetSignal& Signal);
  void AddTheoreticalInfo(const velmar::TheoreticalPrice& Price);
  void AddIVRank(const TIVRankSignal& Signal);

  // Listeners. They are not owned, may come and go during a notification, and are dropped when they throw.

  void AddCotationSubscriber(IAssetCotationNotifiable* a_Notifiable, const TCotationSubscription& options = {});
  // Removing the last listener also frees the collection and may offer the asset for
  // unsubscription. A listener that was never added is ignored.
  void RemoveCotationSubscriber(const IAssetCotationNotifiable* a_Notifiable, bool bLog = false);
  std::int32_t CotationSubscriberCount() const;
  void AddStateSubscriber(IAssetStateNotifiable* a_Notifiable, std::string_view strName = {});
  void RemoveStateSubscriber(const IAssetStateNotifiable* a_Notifiable);
  // Listeners are kept per pair of type and maturity, so removal must pass the same pair that was
  // given here.
  void AddIVRankSubscriber(IAssetIVRankNotifiable* a_Notifiable, TIVRankSubscribeType stType, TDateTime dtMaturity);
  void RemoveIVRankSubscriber(const IAssetIVRankNotifiable* a_Notifiable, TIVRankSubscribeType stType,
                              TDateTime dtMaturity);
  void RequestIVRankSubscription(bool bSubscribe, TIVRankSubscribeType stType, TDateTime dtMaturity) const;
  // Every listener wants every change.
  TFrequencySerieUpdate GetFrequencyByCotationSubscribers() const { return TFrequencySerieUpdate::fsuRealTime; }

  // A quote from before the previous working day is announced only on the exchanges that ask for it.
  void NotifyCotationChange();
  // Stamps LastTinyUpdate even when nobody listens. The side is not passed on: listeners get the
  // whole quote and can read LastUpdateSide.
  void NotifyTinyBookChange(TBookSide Side);

  TDateTime LastTinyUpdate() const { return m_dtLastTinyUpdate; }
  // Moves on each NotifyCotationChange, also when the quote is then judged too old to announce. It
  // tells when a change was handled, not which day the quote belongs to; that is LastSession.
  TDateTime LastQuoteUpdate() const { return m_dtLastQuoteUpdate; }
  std::int64_t ClockLastNotify() const { return m_nClockLastNotify; }
  void SetClockLastNotify(std::int64_t Value) { m_nClockLastNotify = Value; }

  // The day.

  // The adjusted close when there is one. Reading it after the last listener was dropped keeps the asset subscribed
  // for good.
  double GetClose() override;
  // A plain read, 0 until a quote arrives. Unlike GetClose it has no effect on whether the asset
  // stays subscribed.
  double NonAdjustedClose() const { return m_Day.dClose; }
  double AdjustedClose() const { return m_Day.dAdjustedClose; }
  TDateTime Date() const;
  TQuoteIdentifier LastSession() const { return m_Day.qidLastSession; }
  bool IsQuoteToday() const { return m_Day.bQuoteToday; }
  TQuoteType QuoteType() const { return m_Day.qtType; }
  double Open() const { return m_Day.dOpen; }
  double Max() const { return m_Day.dMax; }
  double Min() const { return m_Day.dMin; }
  double Average() const { return m_Day.dAverage; }
  double MarkPrice() const { return m_Day.dMarkPrice; }
  double Ajuste() const { return m_Day.dAjuste; }
  double AjusteAnterior() const { return m_Day.dAjusteAnterior; }
  std::int64_t ContratosOpen() const { return m_Day.nContratosOpen; }
  std::uint32_t Negocios() const { return m_Day.nNegocios; }
  std::uint32_t NegociosBuyer() const { return m_Day.nNegociosBuyer; }
  std::uint32_t NegociosSeller() const { return m_Day.nNegociosSeller; }
  std::int64_t Qtd() const { return m_Day.nQtdTotal; }
  std::int64_t QtdBuyer() const { return m_Day.nQtdBuyer; }
  std::int64_t QtdSeller() const { return m_Day.nQtdSeller; }
  double Volume() const { return m_Day.dVolTotal; }
  double VolBuyer() const { return m_Day.dVolBuyer; }
  double VolSeller() const { return m_Day.dVolSeller; }
  double VolumeProjetado() const { return m_Day.dVolProj; }
  std::int64_t LastTradeQtd() const { return m_Day.nLastQtd; }
  double LastTradeVol() const { return m_Day.dLastVol; }
  TTradeType TradeType() const { return m_Day.TradeType; }
  // Refers into the stored day, so the values seen through it change with the next quote signal.
  // Copy the struct to keep a snapshot.
  const TExtendedSessionQuote& PreMarket() const { return m_Day.Pre; }
  const TExtendedSessionQuote& AfterMarket() const { return m_Day.After; }

  // Rounded to the asset's display digits.
  double DisplayClose() { return RoundForDisplay(GetClose()); }
  // This and the next two only read fields. DisplayClose goes through GetClose, is therefore not
  // const, and shares its effect on the subscription.
  double DisplayOpen() const { return RoundForDisplay(Open()); }
  double DisplayMax() const { return RoundForDisplay(Max()); }
  double DisplayMin() const { return RoundForDisplay(Min()); }
  double DisplayQtd() const;

  // Previous closes, adjusted for corporate events unless the name says otherwise.

  double LastClose() const { return m_Closes.Adjusted.dDay; }
  double LastWeekClose() const { return m_Closes.Adjusted.dWeek; }
  double LastMonthClose() const { return m_Closes.Adjusted.dMonth; }
  double LastYearClose() const { return m_Closes.Adjusted.dYear; }
  double Last12MonthsClose() const { return m_Closes.Adjusted.d12Months; }
  double NonAdjustedLastClose() const { return m_Closes.NonAdjusted.dDay; }
  double NonAdjustedLastWeekClose() const { return m_Closes.NonAdjusted.dWeek; }
  double NonAdjustedLastMonthClose() const { return m_Closes.NonAdjusted.dMonth; }
  double NonAdjustedLastYearClose() const { return m_Closes.NonAdjusted.dYear; }
  double NonAdjustedLast12MonthsClose() const { return m_Closes.NonAdjusted.d12Months; }
  // This close and the three after it exist in one version only and sit beside the two per-period
  // sets, so they have no NonAdjusted counterpart.
  double LastTrim() const { return m_Closes.dLastTrim; }
  double LastSem() const { return m_Closes.dLastSem; }
  double Last3MonthsClose() const { return m_Closes.dLast3M; }
  double Last6MonthsClose() const { return m_Closes.dLast6M; }

  // Variations against those closes, in percent.

  double Variacao() const { return m_AdjustedVariations.dDay; }
  // The one variation against non-adjusted closes that is readable as a number; the week, month,
  // year and 12-month getters below all use the adjusted set.
  double NonAdjustedVariacao() const { return m_Variations.dDay; }
  double VariationWeek() const { return m_AdjustedVariations.dWeek; }
  double VariationMonth() const { return m_AdjustedVariations.dMonth; }
  double VariationYear() const { return m_AdjustedVariations.dYear; }
  double Variation12Months() const { return m_AdjustedVariations.d12Months; }
  double VariacaoLeilao() const { return m_dAdjustedVariacaoLeilao; }
  double VariacaoLeilaoPts() const { return m_dAdjustedVariacaoLeilaoPts; }  // in price points

  // The best bid and ask: from the price book while somebody keeps that up to date, else from the tiny book.

  double BuyOfferPrice() const { return OfferPrice(TBookSide::bsBuy); }
  double SellOfferPrice() const { return OfferPrice(TBookSide::bsSell); }
  std::int64_t BuyOfferQtd() const { return OfferQtd(TBookSide::bsBuy); }
  std::int64_t SellOfferQtd() const { return OfferQtd(TBookSide::bsSell); }
  double LastBuyOfferPrice() const { return LastOfferPrice(TBookSide::bsBuy); }
  double LastSellOfferPrice() const { return LastOfferPrice(TBookSide::bsSell); }
  // A plain average with no check for an empty side: 10.00 and 10.10 give 10.05, but 10.00 and a
  // side still at 0 give 5.00. Use AdjustedPrice where a side may be missing.
  double MidPrice() const { return (BuyOfferPrice() + SellOfferPrice()) / 2; }
  // The mid price when both sides are quoted today, else the close.
  double AdjustedPrice();

  // The tiny book's own values.

  struct TTinySide {
    double dPrice = 0;
    std::int64_t nQtd = 0;
    double dLastPrice = 0;
    double dSignal = 0;  // by how much the latest change improved the price
  };
  // Any value other than bsBuy selects the sell side, bsNone included. Since LastUpdateSide starts
  // as bsNone, check it before passing it here.
  const TTinySide& TinyBook(TBookSide Side) const { return Side == TBookSide::bsBuy ? m_Buy : m_Sell; }
  double BuyOfferPriceSignal() const { return m_Buy.dSignal; }
  double SellOfferPriceSignal() const { return m_Sell.dSignal; }
  TBookSide LastUpdateSide() const { return m_bsLastUpdateSide; }
  // Looks at the tiny book's quantities even while BuyOfferQtd and SellOfferQtd are taken from the
  // price book, so the two can disagree. Both sides must be nonzero: 100 against 0 gives false.
  bool HasMarketMaker() const { return m_Buy.nQtd != 0 && m_Sell.nQtd != 0; }

  // State and auction.

  TTickerState TickerState() const { return m_tsTickerState; }
  TStateChangeReason ChangeReason() const { return m_scrChangeReason; }
  TDateTime AssetReOpen() const { return m_dtReinicio; }
  double TheoreticalPrice() const { return m_dTheoreticalPrice; }
  std::int64_t TheoreticalQtd() const { return m_nTheoreticalQtd; }
  double LastTheoricalPrice() const { return m_dLastTheoricalPrice; }
  // An exact comparison, which holds only while the marker is stored as it is, without rounding or
  // arithmetic on it.
  bool IsInvalidTheoricPrice() const { return m_dTheoreticalPrice == INVALID_PRICE; }

  // Implied volatility.

  double AssetIV() const { return m_dAssetIV; }  // in percent
  double IVRank() const { return m_dIVRank; }
  // The live map, not a copy: finish reading it before the next IV update can change it.
  const std::map<TDateTime, double>& MaturityIV() const { return m_dctIVMaturity; }
  // The empty result keeps a maturity without a known volatility apart from one whose volatility
  // is 0.
  std::optional<double> TryGetMaturityIV(TDateTime dtMaturity) const;

  // Display texts, valid until the next update.

  std::string FormatPrice(double dValue) const;
  const std::string& BuyOfferPriceString() const { return m_strBuyOfferPrice.Text(); }
  const std::string& BuyOfferQtdString() const { return m_strBuyOfferQtd.Text(); }
  const std::string& SellOfferPriceString() const { return m_strSellOfferPrice.Text(); }
  const std::string& SellOfferQtdString() const { return m_strSellOfferQtd.Text(); }
  const std::string& MidPriceString() const { return m_strMidPrice.Text(); }
  const std::string& CloseString() const { return m_strClose.Text(); }
  const std::string& LastCloseString() const { return m_strLastClose.Text(); }
  const std::string& OpenString() const { return m_strOpen.Text(); }
  const std::string& MinString() const { return m_strMin.Text(); }
  const std::string& MaxString() const { return m_strMax.Text(); }
  const std::string& NegociosString() const { return m_strNegocios.Text(); }
  const std::string& ContratosOpenString() const { return m_strContratosOpen.Text(); }
  const std::string& VolumeString() const { return m_strVolume.Text(); }
  const std::string& VariacaoString() const { return m_strVariacao.Text(); }
  const std::string& AdjustedVariacaoString() const { return m_strAdjustedVariacao.Text(); }
  const std::string& AssetIVString() const { return m_strAssetIV.Text(); }
  const std::string& IVRankString() const { return m_strIVRank.Text(); }
  void UpdateQuoteTexts();
  void UpdateOfferTexts();
  void UpdateVariationTexts();
  void UpdateIVTexts();

 private:
  // What a quote signal replaces as a whole.
  struct TDay {
    // Builds a complete day from one signal. A field that is not filled there takes its default
    // instead of keeping the previous signal's value, so a new field has to be added in both
    // places.
    static TDay From(const FullQuoteAssetSignal& Signal);

    TQuoteIdentifier qidLastSession;
    TDateTime dtDate = 0;
    double dOpen = 0;
    double dMax = 0;
    double dMin = 0;
    double dClose = 0;
    double dAdjustedClose = 0;
    double dAverage = 0;
    double dMarkPrice = 0;
    double dAjuste = 0;
    double dAjusteAnterior = 0;
    std::int64_t nContratosOpen = 0;
    std::uint32_t nNegocios = 0;
    std::uint32_t nNegociosBuyer = 0;
    std::uint32_t nNegociosSeller = 0;
    std::int64_t nQtdTotal = 0;
    std::int64_t nQtdBuyer = 0;
    std::int64_t nQtdSeller = 0;
    double dVolTotal = 0;
    double dVolBuyer = 0;
    double dVolSeller = 0;
    double dVolProj = 0;
    std::int64_t nLastQtd = 0;
    double dLastVol = 0;
    TTradeType TradeType = TTradeType::ttNone;  // no trade yet
    bool bQuoteToday = false;
    // The braces give it a defined starting value; without them the comparison below could read an
    // indeterminate one.
    TQuoteType qtType{};
    TExtendedSessionQuote Pre;
    TExtendedSessionQuote After;

    // Covers every member, the two extended sessions included, and picks up new members by itself.
    // The comparison is exact, and a NaN in any price makes a day unequal even to its own copy.
    bool operator==(const TDay&) const = default;
  };

  // One shape for two units: it holds prices when it carries closes and percentages when it
  // carries variations. VariationsOf takes the first and returns the second, and the compiler
  // cannot catch a mix-up.
  struct TPerPeriod {
    double dDay = 0;
    double dWeek = 0;
    double dMonth = 0;
    double dYear = 0;
    double d12Months = 0;

    bool operator==(const TPerPeriod&) const = default;
  };

  struct TPreviousCloses {
    static TPreviousCloses From(const FullLastCloseAssetSignal& Signal);

    TPerPeriod NonAdjusted;
    TPerPeriod Adjusted;
    double dLastTrim = 0;
    double dLastSem = 0;
    double dLast3M = 0;
    double dLast6M = 0;

    bool operator==(const TPreviousCloses&) const = default;
  };

  // Only declared here; the body is in the listeners' source file, so an event can gain fields
  // without touching this header.
  struct TEvent;

  void ApplyState(const FullQuoteAssetSignal& Signal);
  void ApplyLevel();
  void ApplyBands(const FullQuoteAssetSignal& Signal);
  void FeedReplayClock() const;
  void StartNewDay(TDateTime dtToday);
  bool StoreIVRank(const TIVRankSignal& Signal);
  // A template without a body in the header: it can be instantiated only in a source file that
  // also sees its definition.
  template <class Step>
  void GuardedStep(std::string_view what, Step&& step);

  void UpdatePercentages();
  TPerPeriod VariationsOf(double price, const TPerPeriod& closes) const;
  double AuctionPrice() const;
  double AuctionReference() const;
  double RoundForDisplay(double dValue) const;

  const IPriceBook* UsablePriceBook() const;
  double OfferPrice(TBookSide Side) const;
  std::int64_t OfferQtd(TBookSide Side) const;
  double LastOfferPrice(TBookSide Side) const;

  bool IsFreshEnoughToNotify() const;
  void OnLastCotationSubscriberGone(bool bLog);
  void NotifyTheoreticalChange();
  void NotifyStateChange(TTickerState a_tsPrevious);
  void NotifyIVRankChange(TIVRankSubscribeType stType, TDateTime dtMaturity);
  // Defined beside the Notify methods that use it, for the same reason as GuardedStep. A call from
  // another source file would compile but fail to link.
  template <class Listener, class Call>
  void NotifyAll(TSubscriberCollection<Listener>& listeners, const TEvent& event, Call&& call);

  // A reference, so a quote stays bound to one asset for life and cannot be assigned. The asset
  // owns the quote and thus outlives it.
  TCustomAsset& m_Parent;

  TDay m_Day;
  TPreviousCloses m_Closes;
  // Kept in two sets over the same periods: this one against the closes as traded, the next
  // against those adjusted for corporate events.
  TPerPeriod m_Variations;
  TPerPeriod m_AdjustedVariations;
  double m_dAdjustedVariacaoLeilao = 0;
  double m_dAdjustedVariacaoLeilaoPts = 0;

  TTinySide m_Buy;
  TTinySide m_Sell;
  TBookSide m_bsLastUpdateSide = TBookSide::bsNone;

  TTickerState m_tsTickerState = TTickerState::tsStateNone;
  TStateChangeReason m_scrChangeReason = TStateChangeReason::scrUnknown;
  // Also written as ReopenDate in the log entry of a listener that throws.
  TDateTime m_dtReinicio = 0;
  double m_dTheoreticalPrice = 0;
  std::int64_t m_nTheoreticalQtd = 0;
  double m_dLastTheoricalPrice = 0;

  double m_dAssetIV = 0;
  double m_dIVRank = 0;
  std::map<TDateTime, double> m_dctIVMaturity;

  // Made for the first listener and freed when the last one is removed.
  std::unique_ptr<TSubscriberCollection<IAssetCotationNotifiable>> m_lstCotationSubscribers;
  // Null stands for "no listeners", so each use has to test the pointer first. The same holds for
  // the collection above.
  std::unique_ptr<TSubscriberCollection<IAssetStateNotifiable>> m_lstStateSubscribers;
  // Held by value, unlike the two above: it keeps one list per key, and a list disappears with its
  // last listener.
  TSubscriberDictionary<TIVRankKey, IAssetIVRankNotifiable> m_dctIVRankSubscribers;
  // Read when the last quote listener goes: once true, the asset is no longer offered as a
  // candidate for unsubscription.
  bool m_bDisableUnsubscribeDaily = false;
  TDateTime m_dtLastTinyUpdate = 0;
  TDateTime m_dtLastQuoteUpdate = 0;
  // Starts at the clock of construction rather than 0, so an elapsed time taken before the first
  // SetClockLastNotify counts from the quote's creation.
  std::int64_t m_nClockLastNotify = GetNanoTickCount();

  // Members rather than temporaries because the string getters return references to their text.
  TQuoteText m_strBuyOfferPrice, m_strBuyOfferQtd, m_strSellOfferPrice, m_strSellOfferQtd, m_strMidPrice;
  TQuoteText m_strClose, m_strLastClose, m_strOpen, m_strMin, m_strMax;
  TQuoteText m_strNegocios, m_strContratosOpen, m_strVolume;
  TQuoteText m_strVariacao, m_strAdjustedVariacao, m_strAssetIV, m_strIVRank;
};

}  // namespace velmar
