// One instrument: its trading attributes, its market session and its books. The base of the connector thread's live
// asset and of the calculation thread's; it has no lock and is used on the thread of the loader that owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "assets/book.h"
#include "assets/book_listeners.h"
#include "model/market/asset_types.h"
#include "model/market/display_types.h"
#include "model/market/market_session.h"
#include "model/market/security_types.h"

namespace velmar {

// Declared only, to keep their headers out of this one. The unique_ptr members below need the full
// types where the asset is constructed and destroyed, so both bodies must stay in a source file
// that includes them.
class TCustomAfterDateManager;
class TExchangeManager;
class TPriceBook;
class TPriceByOfferBook;
template <class Listener>
class TSubscriberCollection;

// The thread that an asset and its books live on.
enum class TAssetThread : std::uint8_t { Main, Calc };

// The defaults leave the format to the asset, so a caller names just what differs, as in
// GetQtdDisplay(nQtd, {.nPrecision = 2}).
struct TQtdDisplayOptions {
  bool bPretty = false;          // 1.23M
  std::int32_t nPrecision = -1;  // decimals; -1 leaves them to the asset
  bool bForceDefaults = false;   // the raw quantity, without decimals
  bool bTruncPrecision = false;
  bool bUseDisplayQtdRegex = false;
};

// Abstract: a derived class supplies the quote. The constructor fills in defaults from the
// identifier and the exchange, AddDescription later replaces them by the ticker information, and
// the getters read the stored results. Book updates enter through the Add...UpdateList methods and
// are passed on to the books that exist at that time.
class TCustomAsset : public IAssetLevelNotifiable {
 public:
  // Both managers must outlive the asset.
  TCustomAsset(const TAssetIdentifier& a_AssetID, TExchangeManager& a_ExchangeManager,
               TCustomAfterDateManager& a_AfterDateManager, TAssetThread thread);
  // Runs after the derived part is gone, so whatever needs that part must be released earlier,
  // through BeginDestroy.
  virtual ~TCustomAsset();
  // The books are built on a reference to this very asset, so a copy could not share them.
  // Declaring these two also leaves the class without a move.
  TCustomAsset(const TCustomAsset&) = delete;
  TCustomAsset& operator=(const TCustomAsset&) = delete;

  // Lives as long as the asset; null only while the asset is being made or destroyed.
  virtual TCustomAssetQuote* GetAssetQuote() const = 0;

  // Identity.

  const TAssetIdentifier& AssetID() const { return m_AssetID; }
  const std::string& Ticker() const { return m_AssetID.strTicker; }
  // A byte that holds a character code, so it compares directly with literals such as 'F'.
  std::uint8_t Bolsa() const { return m_AssetID.nBolsa; }
  TFeedType GetFeed() const { return m_AssetID.ftFeed; }
  // Recomputes nothing and tells nobody.
  void SetBolsaFeed(std::uint8_t nBolsa, TFeedType ftFeed);
  bool IsInCalc() const { return m_bIsInCalc; }
  bool Replay() const { return m_bReplay; }
  // Already true while a derived destructor that began with BeginDestroy is still running.
  bool Destroying() const { return m_bDestroying; }
  TExchangeManager& ExchangeManager() const { return m_ExchangeManager; }
  TCustomAfterDateManager& AfterDateManager() const { return m_AfterDateManager; }

  // Ticker information.

  // Takes over the information's attributes, and clears its bHistoric.
  virtual void AddDescription(TNewTickerInfo& Info);
  // Asks the server, once in the asset's life.
  void RequestInfoTicker();
  TDataStatus StatusData() const { return m_dsStatusData; }
  bool IsFromServer() const { return m_dsStatusData == TDataStatus::dsFromServer; }
  bool IsValid() const { return m_bIsValid; }
  // IsValid alone proves little, because it starts as true before the server has said anything;
  // this one also requires the server's answer.
  bool IsValidFromServer() const { return IsFromServer() && m_bIsValid; }
  void SetIsValid(bool a_bIsValid);
  void SetSSRInfo(TRegSHOAction a_rsaSSR);

  // Listeners are not owned.
  void AddInfoSubscriber(IAssetInfoNotifiable* a_Notifiable);
  void RemoveInfoSubscriber(const IAssetInfoNotifiable* a_Notifiable);
  // The same for many at once, in one pass over the list: a day's orders leave it together.
  void RemoveInfoSubscribers(std::span<const IAssetInfoNotifiable* const> a_lstNotifiable);
  void NotifyInfoSubscribers();
  // Passes a change of the quote's level on as AssetInfoChange, so a listener of the asset hears
  // of it without listening to the quote. Which quote it was is not passed on.
  void AssetLevelChange(TCustomAssetQuote&) override { NotifyInfoSubscribers(); }

  // What the asset's users keep on it.

  bool Used() const { return m_bWasUsed; }
  void SetUsed(bool Value) { m_bWasUsed = Value; }
  TFrequencySerieUpdate Frequency() const { return m_fsuFrequency; }
  void SetFrequency(TFrequencySerieUpdate Value) { m_fsuFrequency = Value; }
  bool ManualTinyBookSubs() const { return m_bManualTinyBookSubs; }
  void SetManualTinyBookSubs(bool Value);

  // Books. They live as long as the asset.

  IPriceBook& PriceBook() const;
  // Can be inline because the member is already held as IOfferBook. PriceBook() cannot: turning a
  // TPriceBook into an IPriceBook needs the full type, which is only declared here.
  IOfferBook& OfferBook() const { return *m_OfferBook; }
  // Made on the first call.
  IOfferBook& OfferBookLimits();
  // Virtual, unlike AddOfferUpdateList: a derived class can step in on price updates and must call
  // the base if the price book is to receive them.
  virtual void AddPriceUpdateList(std::span<const BookPriceDepthUpdateSignal> a_lstUpdate);
  void AddOfferUpdateList(std::span<const BookOfferUpdateSignal> a_lstUpdate);
  void SetTheoricPrice(double a_sPrice);
  // The levels of the offers whose quantity passes a filter (see TPriceByOfferBook), made on the first call.
  IPriceBook& GetFilteredPriceBook(std::int64_t a_nFilterQty, std::int32_t a_nFilterType);
  // A filtered book stays after its last subscriber has left, so this looks at the subscribers and
  // not at whether there are books.
  bool HasFilteredSubscribers() const;

  // Sessions and days.

  // a_bConvert asks a live asset for local time.
  virtual TMarketSession GetMarketSession(TDateTime dtDate, bool a_bConvert);
  // Loads the session even if the stored one covers the date. GetMarketSession does not do so, and
  // this is the way to pick up changed hours.
  void UpdateAssetHours(TDateTime dtDate);
  // The session of the date last asked for.
  const TMarketSession& MarketSession() const { return m_MarketSession; }
  // Goes through the virtual GetMarketSession, as do the three below, so a derived class's
  // conversion applies. With the base's version, a date outside the stored session replaces the
  // one that MarketSession() returns.
  TDateTime GetStartDate(TDateTime dtDate) { return GetMarketSession(dtDate, true).GetOpenTime(); }
  TDateTime GetFinalDate(TDateTime dtDate) { return GetMarketSession(dtDate, true).GetCloseTime(); }
  TDateTime GetStartDateDisplay(TDateTime dtDate) { return GetMarketSession(dtDate, true).GetDisplayOpenTime(); }
  TDateTime GetFinalDateDisplay(TDateTime dtDate) { return GetMarketSession(dtDate, true).GetDisplayCloseTime(); }
  // Up to a minute old.
  TDateTime TodayStartDate();
  // Shares one refresh with TodayStartDate and TodayEndAfter. Two calls on either side of a
  // refresh can answer from different sessions, for instance around the change of day.
  TDateTime TodayEndDate();
  TDateTime TodayEndAfter();
  // To the maturity, as of LastUpdatedDays.
  std::int32_t WorkingDays() const { return m_nWorkingDays; }
  std::int32_t CalendarDays() const { return m_nCalendarDays; }
  TDateTime LastUpdatedDays() const { return m_dtLastUpdatedDays; }
  // The getters above do not count anything themselves: both numbers are 0 until this has run, and
  // they stay as they are until it runs again.
  void UpdateWorkingAndCalendarDays();

  // What the exchange makes of it.

  bool HasNewInfoData() const { return m_bHasNewInfoData; }
  bool IsCripto() const { return m_bIsCripto; }
  bool IsBinance() const { return m_bIsBinance; }
  bool IsHarrowen() const { return m_bIsHarrowen; }
  // Reads the exchange code itself, having no flag of its own, and needs a crypto exchange as
  // Binance and Harrowen do.
  bool IsDeribit() const { return m_bIsCripto && Bolsa() == '$'; }
  bool IsMarlow() const { return m_bIsMarlow; }
  // An American exchange does not count as international here; only crypto exchanges and Marlow
  // do.
  bool IsInternational() const { return m_bIsCripto || m_bIsMarlow; }
  bool IsAmerican() const { return m_bIsAmerican; }
  // False for every asset, and not virtual, so a derived class cannot change it for callers that
  // hold the base.
  bool IsNewInfoAmerican() const { return false; }
  bool IsKestova() const { return m_bIsKestova; }
  bool IsLumbrel() const { return m_bIsLumbrel; }
  bool IsDrumal() const { return m_bIsDrumal; }
  bool IsOrvanex() const { return m_bIsOrvanex; }
  bool IsPellorin() const { return m_bIsPellorin; }
  bool IsVeskor() const { return m_bIsVeskor; }
  bool IsOTC() const { return m_bIsOTC; }
  bool IsOXR() const { return Bolsa() == 'O'; }
  // Neither holds for an option.
  bool IsBMF() const { return m_bIsBMF; }
  bool IsBovespa() const { return m_bIsBovespa; }
  bool HasAgressor() const { return m_bHasAgressor; }
  bool IsLvl1OrLvl2() const { return m_bIsLvl1OrLvl2; }
  // Implies IsLvl1OrLvl2, since it needs level 2 from the feed besides a place in the set of
  // exchanges with limits.
  bool IsExchangeLimits() const { return m_bIsExchangeLimits; }
  // Its tick depends on whether the price is above 1.
  bool DecimalPriceVar() const { return m_bDecimalPriceVar; }

  // What kind of instrument it is.

  TSecurityType SecurityType() const { return m_stSecurityType; }
  TSecuritySubType SecuritySubType() const { return m_ssSecuritySubType; }
  TBrivantoType BrivantoType() const { return m_btBrivantoType; }
  TAtivoType TipoAtivo() const { return m_atTipoAtivo; }
  TCryptoType CryptoType() const { return m_ctCryptoType; }
  TCryptoSubType CryptoSubType() const { return m_cstCryptoSubType; }
  TTradeFundType FundType() const { return m_tFundType; }
  bool IsStock() const;
  bool IsFuture() const;
  bool IsOption() const;
  bool IsForex() const { return m_btBrivantoType == TBrivantoType::btForex; }
  bool IsMiniContract() const { return m_bIsMiniContract; }
  bool IsCriptoContract() const { return m_bIsCriptoContract; }
  // Defined by exclusion: a crypto asset that is neither future nor option. A synthetic or
  // reference asset with the future flag off therefore counts as spot too.
  bool IsCriptoSpot() const { return m_bIsCripto && !m_bIsCriptoFuture && !IsCriptoOption(); }
  bool IsCriptoFuture() const { return m_bIsCriptoFuture; }
  // Tests the exchange as well as the type, whereas IsSynthetic and IsReference go by the type
  // alone and can hold off a crypto exchange.
  bool IsCriptoOption() const { return m_bIsCripto && m_ctCryptoType == TCryptoType::ctOptions; }
  bool IsCriptoPerpetualFuture() const;
  bool IsSynthetic() const { return m_ctCryptoType == TCryptoType::ctSyntetic; }
  bool IsReference() const { return m_ctCryptoType == TCryptoType::ctReference; }
  bool IsFiat() const { return m_bIsFiat; }
  bool IsContractBased() const;
  bool IsInverseContract() const;
  bool IsTradable() const;
  bool HasFracionary() const;
  bool IsFundCash() const { return m_tFundType == TTradeFundType::tftCash; }
  bool IsRegSHO() const { return m_bIsRegSHO; }
  // Holds through both the start and the continuation of the restriction, so it can stay true
  // while the action beneath it changes.
  bool IsRegSSR() const { return IsOneOf(m_rsaSSR, TRegSHOAction::rsaStart, TRegSHOAction::rsaRemain); }
  bool HasMidPrice() const { return m_bMidPrice; }
  bool DailyOnly() const { return m_bDailyOnly; }
  // By its BrivantoType, or else by its security type.
  bool BelongsToAssetGroup(TBrivantoType btGroup, bool bByBrivantoType) const;

  // Names and dates.

  const std::string& Description() const { return m_strDescription; }
  // Like the other names returned by reference, this is the asset's own string: new ticker
  // information can change it under the holder, so copy it to compare old with new.
  const std::string& NiceName() const { return m_strNiceName; }
  const std::string& TickerObj() const { return m_strTickerObj; }  // its underlying
  const std::string& CFICode() const { return m_strCFICode; }
  const std::string& ISINCode() const { return m_strISINCode; }
  const std::string& Group() const { return m_strGroup; }
  const std::string& Asset() const { return m_strAsset; }
  const std::string& CurrentContract() const { return m_strCurrentContract; }
  const std::string& Setor() const { return m_strSetor; }
  const std::string& SubSetor() const { return m_strSubSetor; }
  const std::string& Segmento() const { return m_strSegmento; }
  // Builds a new string on each call. Until the sectors are known both halves are the translated
  // "Other", which gives "Other - Other" where the word stays in English.
  std::string GroupName() const { return m_strSetor + " - " + m_strSubSetor; }
  const std::string& AlgoHash() const { return m_strAlgoHash; }
  const std::string& AlgoProofType() const { return m_strProofType; }
  std::string StrCryptoType() const;
  TColor Color() const { return m_clColor; }
  std::int64_t GlobalAssetID() const { return m_nGlobalAssetID; }
  std::int32_t GlobalInstanceID() const { return m_nGlobalInstanceID; }
  std::int32_t Timezone() const { return m_nTimeZone; }
  TAfterType AfterType() const { return m_AfterType; }
  TDateTime Change() const { return m_dtChange; }
  TDateTime IssueDate() const { return m_dtIssueDate; }
  TDateTime Validity() const { return m_dtValidity; }
  TDateTime Maturity() const { return m_dtMaturity; }
  // This date and the two below start at 0, unlike those above, which start from the day of
  // construction.
  TDateTime FirstTradingDay() const { return m_dtFirstTradingDay; }
  TDateTime FirstTrade() const { return m_dtFirstTrade; }
  TDateTime FirstDaily() const { return m_dtFirstDaily; }

  // Options.

  double StrikePrice() const { return m_dStrikePrice; }
  std::uint8_t StrikeCurrency() const { return m_pcStrikeCurrency; }
  std::uint8_t ExerciseStyle() const { return m_esExerciseStyle; }
  bool BuyOption() const { return m_bBuyOption; }

  // Quantities. They are whole numbers of QtdIncrement, and the Rot forms of QtdRotIncrement.

  std::int64_t Lote() const { return m_bIsLoteVol ? 1 : m_nLote; }
  // The lot as a real quantity: a lot of 100 with a QtdIncrement of 0.01 gives 1.0. For an asset
  // with IsLoteVol, Lote() is 1 and this gives a single increment.
  double LoteDouble() const { return static_cast<double>(Lote()) * QtdIncrement(); }
  bool IsLoteVol() const { return m_bIsLoteVol; }
  double LoteVol() const;
  std::int64_t RotLote() const;
  std::int64_t MinOrderQtd() const { return m_nMinOrderQtd; }
  std::int64_t MinRotOrderQtd() const;
  std::int64_t MaxOrderQtd() const;
  std::int64_t MaxRotOrderQtd() const;
  std::int32_t MinTradeVolume() const { return m_nMinTradeVolume; }
  std::int64_t QtdDefault() const { return m_nQtdDefault; }
  std::int64_t MarketQtd() const { return m_nMarketQtd; }
  double MinNotional() const { return m_dMinNotional; }
  // Mind the member names: QtdIncrement is m_dQtdDigits, the value of one unit in the last
  // decimal, while m_dQtdIncrement is the step behind QtdRotIncrement. Swapping them scales
  // quantities wrongly wherever the two differ.
  double QtdIncrement() const { return m_dQtdDigits; }
  double QtdRotIncrement() const { return m_dQtdIncrement; }
  std::int32_t QtdDigits() const { return m_nQtdDigits; }
  std::int32_t RealQtdDigits() const { return m_nRealQtdDigits; }
  std::int32_t DisplayQtdDigits() const { return m_nDisplayQtyDigits; }
  std::int32_t QtdDigitsSuperDOM() const { return m_nQtdDigitsSuperDOM; }
  // Crypto takes its decimals from the SuperDOM setting, others from the real quantity digits.
  std::int32_t Precision() const { return m_bIsCripto ? m_nQtdDigitsSuperDOM : m_nRealQtdDigits; }
  // Masks for FormatFloat.
  const std::string& QtdRegex() const { return m_strQtdRegex; }
  std::string DisplayQtdRegex() const;
  // An increment of -1 stands for QtdIncrement.
  std::string GetQtdDisplay(std::int64_t nQtd, const TQtdDisplayOptions& options = {}, double dQtdIncrement = -1) const;
  // The quantity must be counted in QtdRotIncrement. With a QtdIncrement of 0.01 and a
  // QtdRotIncrement of 1, the number 5 means 5 here but 0.05 in GetQtdDisplay.
  std::string GetQtdRotDisplay(std::int64_t nQtd, const TQtdDisplayOptions& options = {}) const {
    return GetQtdDisplay(nQtd, options, QtdRotIncrement());
  }
  // Of the options, it heeds bPretty and bTruncPrecision.
  double GetQtdFormated(std::int64_t nQtd, const TQtdDisplayOptions& options = {}) const;
  double NormalizeVolume(double a_dRawVolume) const;

  // Prices.

  double MinPriceIncrement() const { return m_dMinPriceIncrement; }
  // Starts as the default for the identifier, so a value here does not prove that the server sent
  // one.
  double MinPriceIncReceived() const { return m_dMinPriceIncReceived; }
  double MinOrderIncrement() const { return m_dMinOrderIncrement; }
  double PriceBookIncrement() const { return m_dPriceBookInc; }
  bool EqualsMinAndPriceBook() const { return m_EqualsMinAndPriceBook; }
  std::uint8_t TickSizeDenominator() const { return m_nTickSizeDenominator; }
  // From 0 to 16.
  std::int32_t FloatDigits() const { return m_nFloatDigits; }
  std::int32_t RealFloatDigits() const { return m_nRealFloatDigits; }
  std::int32_t PriceBookDigits() const { return m_nRealBookDigits; }
  std::int32_t DisplayPriceDigits() const { return m_nDisplayPriceDigits; }
  std::int32_t DisplayDigits() const;
  std::int32_t TotalDigits() const;
  std::string DisplayFormat() const;
  std::uint8_t PriceFormat() const { return m_PriceFormat; }
  TPriceType PriceType() const { return m_ptPriceType; }
  // To FloatDigits decimals, half to even.
  double RoundPrice(double dPrice) const { return RoundTo(dPrice, -m_nFloatDigits); }
  // Starts at -1, not 0, so check the sign before calculating with it.
  double IPOPrice() const { return m_dIPOPrice; }
  double DSPriceMult() const { return m_dDSPriceMult; }
  double ContractMultiplier() const;
  // A price that goes from 150.20 to 150.25 in yen moves 5 pips, as does one that goes from 1.1000
  // to 1.1005 in dollars. An empty or unknown currency gets 0.0001.
  double PipDefinition() const { return m_strCurrency == "JPY" ? 0.01 : 0.0001; }
  double PipValue() const;
  // The standard forex lot, in units of the base currency; static, so it can be read without an
  // asset.
  static constexpr double MaxForexLote() { return 100'000; }
  double MaxLeverage() const;
  // How far from the reference price a market order's limit is set.
  double GetMarketPriceIncrement(double dPrice) const;

  // Currencies.

  std::uint8_t GetPriceCurrency() const { return m_pcPriceCurrency; }
  std::uint8_t SettlCurrency() const { return m_pcSettlCurrency; }
  const std::string& CurrencyAsset() const { return m_strCurrency; }
  // The coin of a crypto asset; otherwise the currency's symbol.
  std::string CurrencyCode() const;
  const std::string& BaseAsset() const { return m_strBaseAsset; }
  const std::string& MarginAsset() const;
  const std::string& GetDefaultMarginAsset() const;

 protected:
  // A derived destructor calls this first. It releases the limits book, which listens to the derived class's quote.
  void BeginDestroy();

 private:
  void ClassifyExchange();
  void ClassifyBrazilianMarket();
  void SetDefaultQuantities();

  bool DescriptionDiffers(const TNewTickerInfo& Info) const;
  void TakeContractFields(const TNewTickerInfo& Info);
  void TakeExtendedFields(const TNewTickerInfo& Info);
  void RepairPriceSteps(const TNewTickerInfo& Info);
  void RepairQuantitySteps();
  void TakeVolumeLote(const TNewTickerInfo& Info);
  void TakeSectors(const TNewTickerInfo& Info);
  bool TakeTickerObj(const TNewTickerInfo& Info);
  bool ContractMultiplierChanged(bool bFromServer);
  void ReportBadDigits(std::string_view field, std::int32_t value) const;

  double ReceivedTick() const;
  double CalcMinPriceIncrement() const;
  double CalcMinOrderIncrement() const;
  void UpdateRealFloatDigits();
  // Reads a flag of ClassifyExchange, which must have run. Two digits give steps of 0.01, eight
  // give steps of 0.00000001.
  std::int32_t DefaultQtdDigits() const { return m_bIsKestova ? 2 : 8; }
  void SetQtdDigits(std::int32_t digits);
  std::string BuildQtdRegex() const;
  std::int64_t ToRoutingUnits(std::int64_t nQtd) const;
  std::string PrettyQtd(double value, std::int32_t precision) const;

  void UpdateCurrencyInfo();
  void UpdateCriptoCurrencyInfo();
  void UpdateCriptoFutureFlags();
  void UpdateIsFiat();
  void UpdateTodayTimes();

  // Not const, because SetBolsaFeed rewrites the exchange and the feed in place; the ticker is
  // left alone.
  TAssetIdentifier m_AssetID;
  TExchangeManager& m_ExchangeManager;
  TCustomAfterDateManager& m_AfterDateManager;
  const bool m_bIsInCalc;
  const bool m_bReplay;
  // Set by BeginDestroy and again by the base destructor, which covers a derived class that does
  // not call the first.
  bool m_bDestroying = false;
  // RequestInfoTicker moves it from dsUnloaded or dsLocal to dsRequestServer; dsFromServer is the
  // state in which the information counts as the server's.
  TDataStatus m_dsStatusData = TDataStatus::dsUnloaded;
  bool m_bIsValid = true;
  bool m_bWasUsed = false;
  bool m_bManualTinyBookSubs = false;
  TFrequencySerieUpdate m_fsuFrequency = TFrequencySerieUpdate::fsuRealTime;

  // This and the flags down to m_bDecimalPriceVar are worked out by ClassifyExchange and then
  // stored. A new exchange flag needs a line there, or it stays false.
  bool m_bHasNewInfoData = false;
  bool m_bIsCripto = false;
  bool m_bIsBinance = false;
  bool m_bIsHarrowen = false;
  bool m_bIsMarlow = false;
  bool m_bIsAmerican = false;
  bool m_bIsKestova = false;
  bool m_bIsLumbrel = false;
  bool m_bIsDrumal = false;
  bool m_bIsOrvanex = false;
  bool m_bIsPellorin = false;
  bool m_bIsVeskor = false;
  bool m_bIsOTC = false;
  bool m_bIsBMF = false;
  bool m_bIsBovespa = false;
  bool m_bHasAgressor = false;
  bool m_bIsLvl1OrLvl2 = false;
  bool m_bIsExchangeLimits = false;
  bool m_bDecimalPriceVar = false;

  TSecurityType m_stSecurityType = TSecurityType::stUnknown;
  TSecuritySubType m_ssSecuritySubType = TSecuritySubType::ssUnknown;
  TBrivantoType m_btBrivantoType = TBrivantoType::btUnknown;
  TAtivoType m_atTipoAtivo = TAtivoType::atAtivo;
  // Starts as spot for every asset, crypto or not, which is why IsCriptoSpot and IsCriptoOption
  // test m_bIsCripto as well.
  TCryptoType m_ctCryptoType = TCryptoType::ctSpot;
  TCryptoSubType m_cstCryptoSubType = TCryptoSubType::csSpot;
  TTradeFundType m_tFundType = TTradeFundType::tftUnknown;
  TRegSHOAction m_rsaSSR = TRegSHOAction::rsaNone;
  // This and m_bIsCriptoContract follow from the identifier, so they are known from construction
  // on.
  bool m_bIsMiniContract = false;
  bool m_bIsCriptoContract = false;
  bool m_bIsCriptoFuture = false;
  bool m_bIsFiat = false;
  bool m_bIsRegSHO = false;
  bool m_bMidPrice = false;
  bool m_bDailyOnly = false;

  std::string m_strDescription;
  std::string m_strNiceName;
  std::string m_strTickerObj;
  std::string m_strCFICode;
  std::string m_strISINCode;
  std::string m_strGroup;
  std::string m_strAsset;
  std::string m_strCurrentContract;
  std::string m_strSetor;
  std::string m_strSubSetor;
  std::string m_strSegmento;
  std::string m_strAlgoHash;
  std::string m_strProofType;
  // Taken at construction from the base asset, not from the ticker.
  TColor m_clColor = 0;
  std::int64_t m_nGlobalAssetID = 0;
  std::int32_t m_nGlobalInstanceID = 0;
  std::int32_t m_nTimeZone = 0;
  TAfterType m_AfterType = TAfterType::After_D0;
  TDateTime m_dtChange = 0;
  TDateTime m_dtIssueDate = 0;
  TDateTime m_dtValidity = 0;
  TDateTime m_dtMaturity = 0;
  TDateTime m_dtFirstTradingDay = 0;
  TDateTime m_dtFirstTrade = 0;
  TDateTime m_dtFirstDaily = 0;

  double m_dStrikePrice = 0;
  std::uint8_t m_pcStrikeCurrency = 0;
  std::uint8_t m_esExerciseStyle = 255;
  bool m_bBuyOption = false;

  std::int64_t m_nLote = 1;  // always positive
  std::int64_t m_nLoteVol = 0;
  // When set, Lote() answers 1 whatever m_nLote holds.
  bool m_bIsLoteVol = false;
  std::int32_t m_nMinTradeVolume = 1;
  std::int64_t m_nMinOrderQtd = 1;
  std::int64_t m_nMaxOrderQtd = 100'000'000;
  std::int64_t m_nQtdDefault = 0;
  std::int64_t m_nMarketQtd = 0;
  double m_dMinNotional = 0;
  // Belongs with m_dQtdDigits: 0 digits go with 1, 2 digits with 0.01. Changing one without the
  // other would make amounts disagree with the decimals they are shown with.
  std::int32_t m_nQtdDigits = 0;
  double m_dQtdDigits = 1;  // 10^-m_nQtdDigits
  // The step of the Rot quantities, which need not be a power of ten and is set apart from the
  // digits.
  double m_dQtdIncrement = 1;
  std::int32_t m_nRealQtdDigits = 0;
  std::int32_t m_nDisplayQtyDigits = 2;
  std::int32_t m_nQtdDigitsSuperDOM = 0;
  std::string m_strQtdRegex;

  double m_dMinPriceIncReceived = 0;
  double m_dMinPriceIncrement = 0;
  double m_dMinOrderIncrement = 0;
  double m_dPriceBookInc = 0;
  bool m_EqualsMinAndPriceBook = false;
  std::uint8_t m_nTickSizeDenominator = 2;
  // RoundPrice passes it on negated: with 2 digits, 10.125 becomes 10.12 and 10.375 becomes 10.38,
  // each tie going to the even digit.
  std::int32_t m_nFloatDigits = 2;
  std::int32_t m_nRealFloatDigits = 2;
  std::int32_t m_nRealBookDigits = 2;
  std::int32_t m_nDisplayPriceDigits = 2;
  std::uint8_t m_PriceFormat = 255;
  TPriceType m_ptPriceType = TPriceType::ptMonetary;
  double m_dIPOPrice = -1;
  double m_dDSPriceMult = 0;
  // Being mutable, it can change through a const asset, so even a read has to stay on the thread
  // that owns the asset.
  mutable double m_dContractMultiplier = 0;  // a read replaces an unusable one by the exchange's
  double m_dMaxLeverage = 0;

  std::uint8_t m_pcPriceCurrency = 0;
  std::uint8_t m_pcSettlCurrency = 0;
  std::string m_strCurrency;
  std::string m_strBaseAsset;
  std::string m_strMarginAsset;

  // Empty until a date is first asked for, then kept for as long as the dates asked for fall
  // inside it.
  TMarketSession m_MarketSession;
  std::int64_t m_LastRTClock = 0;  // when the three times below were taken
  TDateTime m_dtTodayStartDate = 0;
  TDateTime m_dtTodayEndDate = 0;
  TDateTime m_dtTodayEndAfter = 0;
  std::int32_t m_nWorkingDays = 0;
  std::int32_t m_nCalendarDays = 0;
  TDateTime m_dtLastUpdatedDays = 0;

  // Null means no listeners, so each use has to test it first.
  std::unique_ptr<TSubscriberCollection<IAssetInfoNotifiable>> m_lstInfoSubscribers;  // most assets never have one
  // Declared before the books, so it is destroyed after them: in a replay the offer book holds a
  // pointer to it. Moving it below them would turn that order round for whatever is left to the
  // members' own destruction.
  TBookSubscriber m_ReplayBookSubscriber;
  std::unique_ptr<TPriceBook> m_PriceBook;
  std::unique_ptr<IOfferBook> m_OfferBook;
  // Null until OfferBookLimits() is called, so code that feeds the books tests it instead of
  // calling the getter, which would create it.
  std::unique_ptr<IOfferBook> m_OfferBookLimits;
  // Held by pointer, so the references given out by GetFilteredPriceBook stay good when the vector
  // grows and moves its elements.
  std::vector<std::unique_ptr<TPriceByOfferBook>> m_FilteredPriceBooks;
};

// What an asset has until its ticker information arrives.
std::int32_t DefaultLote(const TAssetIdentifier& AssetID);
// Needs just the identifier, so it also answers without an asset. The constructor stores it as the
// received tick before it works out the asset's own.
double DefaultMinPriceIncrement(const TAssetIdentifier& AssetID);

}  // namespace velmar
