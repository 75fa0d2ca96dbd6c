// An order's creation and end, the notice to the list that holds it, its values, the questions it asks its account, and
// its log texts.
#include "routing/orders/roteamento_order.h"

#include <atomic>
#include <type_traits>

#include "core/globals.h"
#include "core/memory_pool.h"
#include "core/translator.h"
#include "loaders/asset.h"
#include "logging/silent_error.h"
#include "model/calendar/working_days.h"
#include "model/market/exchange_manager.h"
#include "model/routing/live_counts.h"
#include "model/routing/order_requests.h"
#include "model/routing/order_status_sets.h"
#include "model/routing/printable_names.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/locks.h"
#include "platform/number_text.h"
#include "routing/common/routing_texts.h"
#include "routing/orders/order_list.h"
#include "routing/orders/order_price_rules.h"
#include "routing/orders/order_reports.h"

namespace velmar {
namespace {

// Held for an assignment or a copy of a text, mostly by the connector thread alone, a few times for each report: a
// brief lock costs one atomic operation to take and one to let go.
constinit TBriefLock s_OrderDataLock;

// Stricter than the test in TOrderReports: an id above the maximum is garbage here whatever the
// order holds, since an order being created has no earlier id to justify it. Both limits are
// themselves valid.
bool IsGarbageHedgeID(std::int32_t nHedgeID) {
  return nHedgeID > TRoteamentoOrder::c_nMaxHedgeID || nHedgeID < TRoteamentoOrder::c_nMinHedgeID;
}

// Works on the integer units of the currency, so no rounding enters; an amount of exactly the
// limit, positive or negative, passes.
bool IsGarbageBrokerage(Currency brokerage) {
  return brokerage.nUnits > TRoteamentoOrder::c_nMaxBrokerageUnits ||
         brokerage.nUnits < -TRoteamentoOrder::c_nMaxBrokerageUnits;
}

// The pointer may be null, and callers must test it: ValueOf then uses a multiplier of 1, and
// IsFinancial answers false.
TExchangeManager* ExchangeManager() { return g_ExchangeManager.load(); }

// A stop order's limit is its loss price; other orders have none. The gain prices belong to an OCO strategy, which the
// order of a request does not carry itself.
TNewOrderTerms TermsOfRequest(const IOrderServices& Services, const SendOrderRec& Request, const TNewOrderIDs& IDs,
                              std::optional<bool> bAllowsNegativePrice, TAsset* pAsset) {
  const bool bStop = IsOneOf(Request.TipoOrdem, TOrderType::botStop, TOrderType::botStopLimit);
  // Must run before the terms are built: the loss price of an order that is not a stop
  // dereferences this flag. For a stop the flag may stay empty, and the constructor looks the
  // answer up if it needs it.
  if (!bStop) AllowsNegativePrice(Services.DataLoader(), Request.AssetID, bAllowsNegativePrice);
  // A stop order with stop price 10.00 and price 9.90 gets 10.00 as its stop and 9.90 both as
  // price and as loss price. Other orders get the "no price" value, which depends on whether the
  // asset may trade below zero.
  return {.IDs = IDs,
          .strSubAccountID = Request.AccDesc.strSubAccountID,
          .AssetID = Request.AssetID,
          .dPrice = Request.dPrice,
          .nQtd = Request.nQtd,
          .nMaxFloor = Request.nMaxFloor,
          .TipoOrdem = Request.TipoOrdem,
          .Side = Request.Side,
          .Validade = Request.bifValidade,
          .dtValidityDate = Request.dtValidityDate,
          .TipoStop = bStop ? TStopType::sttStopLoss : TStopType::sttUnknown,
          .dStopPrice = Request.dStopPrice,
          .dLossPrice = bStop ? Request.dPrice : GetNoPriceValue(*bAllowsNegativePrice),
          .dStopGainPrice = -1,
          .dGainPrice = -1,
          .TradeStrategy = Request.Strategy,
          .OCOType = TOCOType::ocoNone,
          .nWalletID = Request.AccDesc.nWalletID,
          .nHedgeID = Request.nHedgeID,
          .bAllowsNegativePrice = bAllowsNegativePrice,
          .pAsset = pAsset};
}

// OrderValue for an asset whose IsRateQuotedAssetID is known (false without the asset).
double ValueOf(const TAsset* asset, const TAssetIdentifier& AssetID, bool bRateQuoted, double Price, std::int64_t Qtd) {
  const auto qtd = static_cast<double>(Qtd);
  if (asset) {
    // The price of such an asset is a rate, so it is first turned into a unit price by the asset's
    // maturity; multiplying the rate itself would not give an amount of money.
    if (bRateQuoted) Price = CalcDI1PU(AssetID.nBolsa, false, Price, asset->Maturity());
    const double multiplier = asset->ContractMultiplier();
    const double units = qtd * asset->QtdRotIncrement();
    // The value of an inverse contract does not depend on the price: 10 contracts with an
    // increment of 1 and a multiplier of 100 are worth 1000 at any price.
    if (asset->IsContractBased() && asset->IsInverseContract()) return multiplier * units;
    // With 200 units, an increment of 1, a price of 10.50 and a multiplier of 1 this gives 2100.
    return units * Price * multiplier;
  }
  // Without the asset the defaults for its id stand in. The quantity increment comes from a static
  // function and needs no exchange manager; the multiplier does, and is 1 while there is none.
  const TExchangeManager* exchanges = ExchangeManager();
  const double multiplier = exchanges ? exchanges->GetDefaultContractMultiplier(AssetID) : 1;
  return TExchangeManager::GetDefaultQtdIncrement(AssetID) * qtd * Price * multiplier;
}

}  // namespace

double OrderValue(const TAsset* asset, const TAssetIdentifier& AssetID, double Price, std::int64_t Qtd) {
  // Only an asset can supply the maturity that a rate needs, so the question is not asked without
  // one.
  return ValueOf(asset, AssetID, asset && IsRateQuotedAssetID(AssetID), Price, Qtd);
}

// An order is not copied: its parts hold it by reference, and its asset's watch is its own.
static_assert(!std::is_copy_constructible_v<TRoteamentoOrder> && !std::is_copy_assignable_v<TRoteamentoOrder>);

namespace {

// Blocks of 64 orders, 72 KB, which the allocator still gives from its heap. Never destroyed: an order in a static may
// end after this file's statics are gone.
TMemoryPool& OrderMemory() {
  // Stops the build if an order ever needs stricter alignment than ordinary new gives.
  static_assert(alignof(TRoteamentoOrder) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  // The first call makes the pool, and the language lets only one thread do so while others wait.
  // The static is a mere reference, so nothing is destroyed at exit.
  static auto& pool = *new TMemoryPool(sizeof(TRoteamentoOrder), 64);
  return pool;
}

// Every new order's first message, kept by each thread that makes orders.
const std::string& CreationText() {
  // Each thread has its own object, so the text is read without a lock. Constant initialisation
  // makes it ready before the thread's first call. The reference is good only while the thread
  // lives, so the constructor copies the text into the order.
  thread_local constinit TKeptText text{"RoteamentoOrderU", "Creation"};
  return text.Get();
}

}  // namespace

// The order's class is final, so every piece is of the pool's size; arrays of orders take the global operators.
static_assert(std::is_final_v<TRoteamentoOrder>);

// The size can be ignored because no class derives from the order: each request is for one piece
// of the pool's size.
void* TOrderMemory::operator new(std::size_t) { return OrderMemory().Take(); }

void TOrderMemory::operator delete(void* Order) noexcept {
  // Also reached when a constructor throws, since the language then returns the memory through
  // this operator. A null pointer never goes to the pool.
  if (Order) OrderMemory().Give(Order);
}

// Both main constructors add to this count and the destructor subtracts, so it follows the orders
// of all accounts together.
std::int64_t TRoteamentoOrder::LiveCount() { return g_nLiveOrderCount.load(); }

// One lock serves the texts of all orders, not one per order. Whoever holds it delays text access
// to every other order, so it should cover no more than an assignment or a copy.
void TRoteamentoOrder::LockData() { s_OrderDataLock.lock(); }

void TRoteamentoOrder::UnlockData() { s_OrderDataLock.unlock(); }

TRoteamentoOrder::TRoteamentoOrder(const IOrderServices& Services, KrovanOrderRec* KrovanOrder) : m_Services(Services) {
  // A starting value only; a report applied below or a record read later may replace it.
  m_Details.m_dtLastQueueEvent = GetServerDateTime();
  ++g_nLiveOrderCount;
  // The method has to be chosen before the first RefreshChecksum, in this constructor and in the
  // next.
  m_Checksum.SelectChecksumMethod();
  // Without a report the order starts empty, to be filled by a later read such as
  // TOrderRecord::FromStream.
  if (!KrovanOrder) {
    m_Checksum.RefreshChecksum();
    m_Events.CountRequest();  // until the stream that fills it says otherwise, it awaits its first answer
    return;
  }
  if (IsGarbageHedgeID(KrovanOrder->nHedgeID) || IsGarbageBrokerage(KrovanOrder->curBrokerage)) {
    // Reported before the reset, so that the message shows the values that arrived.
    TOrderReports(*this).ReportGarbage("TRoteamentoOrder.Create Garbage HedgeID=", *KrovanOrder,
                                       KrovanOrder->nBrokerID);
    // The caller's report is itself corrected, so the event applied below sees the corrected
    // values and CheckReportGarbage finds nothing to report a second time. As there, the hedge id
    // is cleared even when only the brokerage was bad.
    KrovanOrder->nHedgeID = 0;
    if (IsGarbageBrokerage(KrovanOrder->curBrokerage)) KrovanOrder->curBrokerage = {};
  }
  m_Identity.m_nHedgeID = KrovanOrder->nHedgeID;
  // The remaining fields are filled by the same event that handles later reports, so a created
  // order and an updated one go through the same code.
  m_Events.Apply(TOrderEvent::Report(*KrovanOrder));
}

// The whole quantity starts as open, and the stop price fills both the stop and the stop-loss
// field. The order has no client order id yet; it is known by its message id and its own id until
// a report brings one.
TRoteamentoOrder::TRoteamentoOrder(const IOrderServices& Services, const TNewOrderTerms& Terms)
    : m_Services(Services),
      m_Identity{.m_strSubAccountID = Terms.strSubAccountID,
                 .m_AssetID = Terms.AssetID,
                 .m_nHedgeID = Terms.nHedgeID,
                 .m_nMessageID = Terms.IDs.nMessageID,
                 .m_nVelmarID = Terms.IDs.nVelmarID},
      m_Entry{.m_dPrice = Terms.dPrice,
              .m_nQtd = Terms.nQtd,
              .m_nMaxFloor = Terms.nMaxFloor,
              .m_Validade = Terms.Validade,
              .m_dtValidityDate = Terms.dtValidityDate,
              .m_TipoOrdem = Terms.TipoOrdem,
              .m_Side = Terms.Side,
              .m_TipoStop = Terms.TipoStop,
              .m_dStopPrice = Terms.dStopPrice,
              .m_dStopLossPrice = Terms.dStopPrice,
              .m_dLossPrice = Terms.dLossPrice,
              .m_dStopGainPrice = Terms.dStopGainPrice,
              .m_dGainPrice = Terms.dGainPrice,
              .m_TradeStrategy = Terms.TradeStrategy},
      m_Fill{.m_nLeavesQtd = Terms.nQtd},
      m_Details{.m_nWalletID = Terms.nWalletID},
      m_CancelingAssetID(Terms.AssetID) {
  m_OCO.SetOCOType(Terms.OCOType);
  m_Checksum.SelectChecksumMethod();
  // Nothing that the order does while it is made creates or removes its asset: it is found once.
  TAsset* const asset = Terms.pAsset ? Terms.pAsset : FindAsset(DataLoader(), m_Identity.m_AssetID);
  // Settled once and passed to both ValueOf calls below, where OrderValue would ask again each
  // time.
  const bool bRateQuoted = asset && IsRateQuotedAssetID(m_Identity.m_AssetID);
  // The total value is at the order's price; the open value further down may be at the stop
  // instead.
  m_Entry.m_dTotalValue = ValueOf(asset, m_Identity.m_AssetID, bRateQuoted, m_Entry.m_dPrice, m_Entry.m_nQtd);
  m_Details.m_strMessage = CreationText();
  // The clock is read once and copied, so creation, last update and queue time of a new order are
  // exactly equal.
  m_Details.m_dtCreationDate = GetServerDateTime();
  m_Details.m_dtLastUpdate = m_Details.m_dtCreationDate;
  m_Details.m_dtLastQueueEvent = m_Details.m_dtCreationDate;
  // An order whose stop is a usable price holds its value at the stop until it triggers.
  const bool bStopIsPrice =
      IsSendablePrice(m_Entry.m_dStopPrice) &&
      IsValidOrderPrice(Terms.bAllowsNegativePrice ? *Terms.bAllowsNegativePrice
                                                   : AllowsNegativePrice(DataLoader(), m_Identity.m_AssetID),
                        false, m_Entry.m_dStopPrice);
  // For 100 units at 9.90 with a stop of 10.00 and all factors 1, the total value is 990 and the
  // open value 1000. If the stop is not a usable price, both are 990.
  m_Fill.m_dTotalLeaveValue = ValueOf(asset, m_Identity.m_AssetID, bRateQuoted,
                                      bStopIsPrice ? m_Entry.m_dStopPrice : m_Entry.m_dPrice, m_Fill.m_nLeavesQtd);
  m_Checksum.RefreshChecksum();
  if (IsGarbageHedgeID(m_Identity.m_nHedgeID)) {
    // Built before the reset below, so the message carries the id that was passed in.
    ReportSilentError(this, fmt::format("TRoteamentoOrder.Create2 Garbage HedgeID={} AccountID={} ClOrdID={} "
                                        "VelmarID={} nMessageID={} Brokerage={}",
                                        m_Identity.m_nHedgeID, Conta(), m_Identity.m_strClOrdID, m_Identity.m_nVelmarID,
                                        m_Identity.m_nMessageID, CurrToStr(m_Details.m_curBrokerage)));
    m_Identity.m_nHedgeID = 0;
  }
  ++g_nLiveOrderCount;
  // Hands over the asset found above, which spares a second search; it may be null when the loader
  // has no such asset.
  m_AssetValues.WatchAsset(asset);
  // A new order waits for its first answer from the routing server and is counted among the open
  // requests.
  m_Events.CountRequest();
}

// Delegates to the constructor from terms, so an order from a request gets the same values, dates,
// checksum and asset watch. An answer about negative prices that was found while building the
// terms travels in them and is not looked up again.
TRoteamentoOrder::TRoteamentoOrder(const IOrderServices& Services, const SendOrderRec& Request, const TNewOrderIDs& IDs,
                                   std::optional<bool> bAllowsNegativePrice, TAsset* pAsset)
    : TRoteamentoOrder(Services, TermsOfRequest(Services, Request, IDs, bAllowsNegativePrice, pAsset)) {}

TBaseDataLoader* TRoteamentoOrder::DataLoader() const { return m_Services.DataLoader(); }

TRoteamentoOrder::~TRoteamentoOrder() { --g_nLiveOrderCount; }

// Changes may nest, and only the outermost one speaks to the list. With two nested, the count goes
// 0, 1, 2, 1, 0: OrderChanging goes out on the first step and OrderChanged on the last.
TRoteamentoOrder::TListChange::TListChange(TRoteamentoOrder& Order)
    : m_Order(Order), m_pList(Order.m_ListPlace.m_pList) {
  // The counter goes up even when no list holds the order, because the destructor always takes it
  // down again.
  if (Order.m_ListPlace.m_nListChanges++ == 0 && m_pList) m_pList->OrderChanging(Order);
}

TRoteamentoOrder::TListChange::~TListChange() {
  // Uses the list remembered at the start, so the list that was told of the beginning is also told
  // of the end, even if the order's own pointer changed in between.
  if (--m_Order.m_ListPlace.m_nListChanges == 0 && m_pList) m_pList->OrderChanged(m_Order);
}

bool TRoteamentoOrder::IsOrderActive() const {
  using enum TOrderStatus;
  // An order waiting for its cancellation still counts as active: until the cancel is confirmed it
  // can still trade.
  return IsOneOf(Status(), bstNew, bstPartiallyFilled, bstPendingCancel, bstAcceptedForBidding, bstScheduledOrder);
}

// Values.

double TRoteamentoOrder::CalcOrderValue(double Price, std::int64_t Qtd) const {
  // Searches for the asset at every call, unlike the constructor, which finds it once; code that
  // values an order several times does better to find the asset and call OrderValue.
  return OrderValue(FindAsset(DataLoader(), m_Identity.m_AssetID), m_Identity.m_AssetID, Price, Qtd);
}

// Goes the opposite way to the TakeReport steps of TOrderReports and builds a report from the
// order's present state. The caller owns the result, and its texts are copies that do not follow
// the order. Route, trading session and commission are not filled in and stay at the record's
// defaults.
std::unique_ptr<KrovanOrderRec> TRoteamentoOrder::GetKrovanOrderRec() const {
  auto report = std::make_unique<KrovanOrderRec>();
  report->nBrokerID = Corretora();
  report->strAccountID = Conta();
  report->strSubAccountID = m_Identity.m_strSubAccountID;
  report->AssetID = m_Identity.m_AssetID;
  report->strClOrdID = m_Identity.m_strClOrdID;
  report->nVelmarID = m_Identity.m_nVelmarID;
  report->nMessageID = m_Identity.m_nMessageID;
  report->strOrderID = m_Identity.m_strOrderID;
  report->strSecondaryOrderID = m_Identity.m_strSecondaryOrderID;
  report->dPrice = m_Entry.m_dPrice;
  report->nQtd = m_Entry.m_nQtd;
  report->nMaxFloor = m_Entry.m_nMaxFloor;
  report->Validade = m_Entry.m_Validade;
  report->dtValidityDate = m_Entry.m_dtValidityDate;
  report->TipoOrdem = m_Entry.m_TipoOrdem;
  report->Side = m_Entry.m_Side;
  report->nHedgeID = m_Identity.m_nHedgeID;
  report->TipoStop = m_Entry.m_TipoStop;
  report->sStopPrice = m_Entry.m_dStopPrice;
  report->sStopLossPrice = m_Entry.m_dStopLossPrice;
  report->sLossPrice = m_Entry.m_dLossPrice;
  report->sStopGainPrice = m_Entry.m_dStopGainPrice;
  report->sGainPrice = m_Entry.m_dGainPrice;
  report->StopTriggeredSide = m_Entry.m_StopTriggeredSide;
  report->TradeStrategy = m_Entry.m_TradeStrategy;
  report->nLeavesQtd = m_Fill.m_nLeavesQtd;
  report->nCumQtd = m_Fill.m_nTradedQtd;
  report->sAvgPrice = m_Fill.m_sAvgPrice;
  report->Status = Status();
  report->dtCreationDate = m_Details.m_dtCreationDate;
  report->dtLastUpdate = m_Details.m_dtLastUpdate;
  report->dtCloseDate = m_Details.m_dtCloseDate;
  // This is the order's own message; a custom text set for display does not get into the report.
  report->strMessage = m_Details.m_strMessage;
  report->ExecType = m_Details.m_ExecType;
  report->curBrokerage = m_Details.m_curBrokerage;
  report->nTaskID = m_Identity.m_nTaskID;
  report->ostOrigin = m_Details.m_ostOrigin;
  report->ostFirstOrigin = m_Details.m_ostFirstOrigin;
  report->bIsFinancial = m_Details.m_bIsFinancial;
  report->nWalletID = m_Details.m_nWalletID;
  report->brrRejectReason = m_Details.m_brrRejectReason;
  report->nStrategyID = m_Details.m_nStrategyID;
  report->nEventID = m_Details.m_nLastEventID;
  report->octClosing = m_Details.m_octClosing;
  report->strOperatorID = m_Details.m_strOperatorID;
  report->strCrossID = m_Details.m_strCrossID;
  report->strSenderName = m_Details.m_strSenderName;
  report->strMEMO = m_Details.m_strMemo;
  report->cstDumbarSource = m_Details.m_cstDumbarSource;
  report->strTitular = m_Details.m_strTitular;
  report->nGroupID = m_Details.m_nGroupID;
  // A null list means no executions, and lstTrade then stays empty.
  if (const auto* executions = m_Executions.ExecutionList()) {
    for (const BrokerOrderTradeRec& execution : *executions) {
      // Only these five fields of an execution are carried over; any others in the new entry keep
      // their defaults.
      report->lstTrade.push_back({.dtDate = execution.dtDate,
                                  .dPrice = execution.dPrice,
                                  .nQtd = execution.nQtd,
                                  .TradeType = execution.TradeType,
                                  .strExecID = execution.strExecID});
    }
  }
  return report;
}

// What the order asks its account.

std::int32_t TRoteamentoOrder::Corretora() const { return m_Services.BrokerID(); }

std::int32_t TRoteamentoOrder::Agent() const { return m_Services.AgentID(); }

// Returns a reference to the account's own text, so it must not be kept longer than the account's
// services live.
const std::string& TRoteamentoOrder::Conta() const { return m_Services.AccountID(); }

// The account's holder has priority; the name that came with a report serves only when the
// account's is empty.
std::string TRoteamentoOrder::Titular() const {
  if (!m_Services.Titular().empty()) return m_Services.Titular();
  return m_Details.m_strTitular;
}

std::string TRoteamentoOrder::SubTitular() const { return m_Services.SubTitular(m_Identity.m_strSubAccountID); }

TUserType TRoteamentoOrder::UserType() const { return m_Services.UserType(); }

bool TRoteamentoOrder::CanEditStopPrice() const { return m_Services.CanEditStopPrice(m_Identity.m_AssetID.nBolsa); }

bool TRoteamentoOrder::BrokerIsTest() const { return m_Services.BrokerIsTest(); }

bool TRoteamentoOrder::IsFinancial() const {
  const TExchangeManager* exchanges = ExchangeManager();
  // The flag alone is not enough: the exchange must also be a crypto exchange, and with no
  // exchange manager the answer is false. The stored record and GetKrovanOrderRec carry the bare
  // flag instead.
  return m_Details.m_bIsFinancial && exchanges && exchanges->IsCripto(m_Identity.m_AssetID.nBolsa);
}

bool TRoteamentoOrder::IsEncilhado() const {
  // The source alone does not decide: the answer turns false once the status is final, and also
  // while it is one of c_TravellingStatuses.
  return m_Details.m_cstDumbarSource == TDumbarSourceType::cstContra && !TOrderEvents::IsFinalStatus(Status()) &&
         !c_TravellingStatuses.Contains(Status());
}

TAccountDescription TRoteamentoOrder::AccDesc() const {
  TAccountDescription desc(Corretora(), Conta(), m_Identity.m_strSubAccountID, m_Details.m_nWalletID);
  desc.ftFeedID = TFeedType{m_Services.FeedID()};
  // Goes through Titular(), so the description also gets the fallback name from a report when the
  // account has none.
  desc.strTitular = Titular();
  desc.strSubTitular = SubTitular();
  desc.bCorretoraIsTest = BrokerIsTest();
  desc.utUserType = UserType();
  desc.pcCurrency = TPriceCurrency{m_Services.AccountCurrency()};
  return desc;
}

std::string TRoteamentoOrder::TextMessage() const {
  const TDataLock lock;
  // Returned by value on purpose of the lock: the copy is finished before the lock is let go,
  // whereas a reference would be read without it. A custom text hides the order's message as long
  // as it is not empty.
  return m_strCustomMessage.empty() ? m_Details.m_strMessage : m_strCustomMessage;
}

void TRoteamentoOrder::SetCustomTextMessage(const std::string& Value) {
  const TDataLock lock;
  // An empty Value brings the order's own message back. That message is kept apart and goes on
  // being updated by reports while the custom text hides it.
  m_strCustomMessage = Value;
}

// Log texts.

std::string TRoteamentoOrder::ToString() const {
  // Arguments fill the placeholders by position, so both lists must change together. The velmar::
  // prefix is needed because inside the class the plain name ToString finds the member and hides
  // the free functions for the enums.
  return fmt::format(
      "Corretora={} Conta={} SubConta={} nWalletID={} AssetID={} ClOrdID={} MessageID={} VelmarID={} TaskID={} "
      "StrategyID={} LastEventID={} Status={} Tipo={} Lado={} TipoStop={} Price={} StopPrice={} Qtd={} TradedQtd={} "
      "MaxFloor={} Brokerage={} Validade={} DataValidade={} Origin={} ExecType={} DumbarSource={}",
      Corretora(), Conta(), m_Identity.m_strSubAccountID, m_Details.m_nWalletID, m_Identity.m_AssetID.ToString(),
      m_Identity.m_strClOrdID, m_Identity.m_nMessageID, m_Identity.m_nVelmarID, m_Identity.m_nTaskID,
      m_Details.m_nStrategyID, m_Details.m_nLastEventID, velmar::ToString(Status()),
      velmar::ToString(m_Entry.m_TipoOrdem), velmar::ToString(m_Entry.m_Side), StopTypeToString(m_Entry.m_TipoStop),
      FormatFloat("#,##0.0000", m_Entry.m_dPrice), FloatToStr(m_Entry.m_dStopPrice), m_Entry.m_nQtd,
      m_Fill.m_nTradedQtd, m_Entry.m_nMaxFloor, FormatFloat("0.00", m_Details.m_curBrokerage.ToExtended()),
      ValidityToString(m_Entry.m_Validade), DateToStr(m_Entry.m_dtValidityDate),
      OrderOriginToString(m_Details.m_ostOrigin), ExecTypeToString(m_Details.m_ExecType),
      velmar::ToString(m_Details.m_cstDumbarSource));
}

std::string TRoteamentoOrder::ToStringShort() const {
  // Leaves out the asset, the prices and the quantities, and keeps who the order belongs to, its
  // two main ids, its status and its source.
  return fmt::format(
      "Corretora={} Conta={} SubConta={} nWalletID={} ClOrdID={} VelmarID={} Status={} Tipo={} Lado={} Origin={} "
      "ExecType={} DumbarSource={}",
      Corretora(), Conta(), m_Identity.m_strSubAccountID, m_Details.m_nWalletID, m_Identity.m_strClOrdID,
      m_Identity.m_nVelmarID, velmar::ToString(Status()), velmar::ToString(m_Entry.m_TipoOrdem),
      velmar::ToString(m_Entry.m_Side), OrderOriginToString(m_Details.m_ostOrigin),
      ExecTypeToString(m_Details.m_ExecType), velmar::ToString(m_Details.m_cstDumbarSource));
}

}  // namespace velmar
