/*
 * Keeps what one account or sub-account holds of one asset, and turns server records, orders and
 * quotes into result updates. Create builds the object in two steps; after that,
 * UpdateOpenPosition and UpdateDailyPosition compare the server's records with the stored state,
 * and UpdateOrder adds trades and brokerage. Quotes come from m_AssetReference, which
 * TryGetAssetReference picks and which can differ from m_Asset. Quote changes queue at most one
 * update, guarded by m_bHasSendUpdate, while a changed daily record is announced at once. The
 * result arithmetic sits in AccountResults(), and a zero or reverse waits in m_ZeroRequest for its
 * cancels.
 */
#include "routing/positions/roteamento_account_asset.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "core/deferred_release.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "loaders/currency_converter.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/structured_log.h"
#include "logging/usage_statistics.h"
#include "model/calendar/after_date_manager.h"
#include "model/calendar/working_days.h"
#include "model/market/cripto_coins.h"
#include "model/market/currency.h"
#include "model/market/exchange_manager.h"
#include "model/market/security_types.h"
#include "model/market/ticker_info.h"
#include "model/ports/ticker_info_manager.h"
#include "model/routing/live_counts.h"
#include "model/routing/order_requests.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "routing/common/routing_utils.h"
#include "routing/orders/order_brokerage.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/asset_result_settings.h"
#include "routing/positions/position_services.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/roteamento_basic_position.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

// One side of an open position as its routing line shows it, kept by value until the log writer builds the line.
struct TLoggedSide {
  using TLogByValue = void;

  // Just the pointer travels to the log writer, which builds the line later, so the text must
  // outlive the logging call; the characters of a temporary string would be gone by then.
  const char* szName;  // a literal
  TOrderSide Side;
  std::int64_t nQtd;
  double dAvgPrice;
  int nDigits;
};

}  // namespace
}  // namespace velmar

// Deriving from the string_view formatter supplies parse(), so a plain {} accepts this type. A
// width or precision in the braces would have no effect, since format() ignores it.
template <>
struct fmt::formatter<velmar::TLoggedSide> : fmt::formatter<std::string_view> {
  auto format(const velmar::TLoggedSide& side, fmt::format_context& context) const {
    // Its format is read when the library is compiled: three of these go in each line of an open position.
    return fmt::format_to(context.out(), FMT_COMPILE("\r\n  {}: Side={} Qtd={} Price={:.{}f}"), side.szName,
                          velmar::ToString(side.Side), side.nQtd, side.dAvgPrice, side.nDigits);
  }
};

namespace velmar {
namespace {

// Read by the memory log and the quote-notification timer of the market-data hub.
std::atomic<std::int64_t> s_nLiveCount{0};

}  // namespace

// Relaxed order is enough because the number stands alone: a reader on another thread may see a
// slightly older count, but reaches no other data through it.
std::int64_t TRoteamentoAccountAsset::LiveCount() { return s_nLiveCount.load(std::memory_order_relaxed); }

std::unique_ptr<TRoteamentoAccountAsset> TRoteamentoAccountAsset::Create(
    IAccountBroker& Broker, IPositionAccount& Account, TRoteamentoBasicPosition& Position,
    const TPositionHolder& Holder, const TAssetIdentifier& AssetID, std::int32_t nHedgeID) {
  // The constructor is private: the base's slots may run only once the account fields are set.
  std::unique_ptr<TRoteamentoAccountAsset> asset(new TRoteamentoAccountAsset(
      Broker, Account, Position, Holder.strAccount, Holder.strSubAccount, AssetID, nHedgeID));
  // Both steps run on the finished object. A virtual call from the base's constructor would not
  // reach this class's overrides, and the fields here would not be set yet.
  asset->Initialize();
  asset->AfterCreate();
  return asset;
}

// m_Account is the master account even when Account is a sub-account; m_SubAccount then holds the
// sub-account and is otherwise null. The broker and the accounts are not owned, so they must
// outlive the asset.
TRoteamentoAccountAsset::TRoteamentoAccountAsset(IAccountBroker& Broker, IPositionAccount& Account,
                                                 TRoteamentoBasicPosition& Position, const std::string& strAccount,
                                                 const std::string& strSubAccount, const TAssetIdentifier& AssetID,
                                                 std::int32_t nHedgeID)
    : TRoteamentoBasicAsset(Position, AssetID, nHedgeID),
      m_Broker(Broker),
      m_Account(Account.Master()),
      m_SubAccount(Account.IsSubAccount() ? &Account : nullptr),
      m_nCorretoraID(Broker.CorretoraID()),
      m_ftFeedID(static_cast<TFeedType>(Broker.FeedID())),
      m_strAccount(strAccount),
      m_strSubAccount(strSubAccount),
      m_bHasDayTrade(Broker.HasDayTrade(AssetID.nBolsa)) {}

void TRoteamentoAccountAsset::AfterCreate() {
  // An asset of a sub-account starts without computing brokerage and relies on the server's
  // figure. UpdateOpenPosition and UpdateDailyPosition switch the computing on when the server
  // sends none.
  m_Trades.SetComputeBrokerage(m_strSubAccount.empty());
  // OnAssetCotationChange compares later rates with this one, so an asset without a position whose
  // rate is 1.0 from the start queues nothing unless forced.
  m_dLastConversion = 1.0;
  m_Trades.SetTodayBrokerage(0);
  m_Trades.SetOpenBrokerage(0);
  m_ServerBrokerage.SetTodayServerBrokerage({});
  m_ServerBrokerage.SetOpenServerBrokerage({});
  m_ServerBrokerage.SetLastOpenResult(0);
  m_ServerBrokerage.SetLastDailyResult(0);
  m_bChangedPositionQtdOpen = false;
  if (TRotConfigManager* settings = Settings(); settings && m_bHasDayTrade) {
    m_ZeroRequest.SetPendingStrategy(settings->StrategyTypes().GetStrategyType(
        m_nCorretoraID, m_strAccount, "TRoteamentoAccountAsset.Create", 0, GetAccountDesc().nAgentID));
  }
  ++s_nLiveCount;
  AppendLogRoteamento("TRoteamentoAccountAsset.Create : BrokerID={} Conta={} Ticker={} RefDate={}", m_nCorretoraID,
                      m_strAccount, m_AssetID.ToString(), DateToStr(m_dtRefToday));
}

TRoteamentoAccountAsset::~TRoteamentoAccountAsset() {
  m_lstInvalidAsset.reset();
  ClearPendingOCO();
  m_AccountOCOPreview.reset();
  // The day's trades hold only their own fields; the lists that point at them go here.
  ReleaseLater(std::move(m_Trades.TodayTrades()));
  // What the orders left behind goes quietly: the asset is on its way out.
  Guarded([&] { m_OrderLists.ClearOrdersData(false, false); }, [](const std::string&) {});
  // An exception that left a destructor would end the program, so errors go to an empty handler.
  // Each list has a guard of its own, so that a failure in the order lists does not keep the open
  // operations from being cleared.
  Guarded([&] { m_Trades.ClearOpenOperations(); }, [](const std::string&) {});
  m_OrderLists.ClearHistoryTrades();
  --s_nLiveCount;
}

TAccountDescription TRoteamentoAccountAsset::GetAccountDesc() const {
  const IPositionAccount* account = ResultAccount();
  return account ? account->GetAccountDescription() : TRoteamentoBasicAsset::GetAccountDesc();
}

std::string TRoteamentoAccountAsset::Titular() const { return m_Account.GetAccountDescription().strTitular; }

std::string TRoteamentoAccountAsset::SubTitular() const {
  return m_SubAccount ? m_SubAccount->GetAccountDescription().strSubTitular : std::string();
}

TUserType TRoteamentoAccountAsset::UserType() const { return m_Account.UserType(); }

bool TRoteamentoAccountAsset::GetBrokerIsVirtual() const { return m_Broker.IsMocked(); }

bool TRoteamentoAccountAsset::IsContractBased() const {
  TBaseDataLoader* loader = DataLoader();
  // Asked without bCreateAsset, unlike in HubAsset, because a mere question should not call for a
  // new asset. An unknown asset or a missing loader gives false.
  const TAsset* asset =
      loader ? loader->GetAsset(m_AssetID, {.strFromClass = "TRoteamentoAccountAsset.IsContractBased"}) : nullptr;
  return asset && asset->IsContractBased();
}

// The settings decide when there are any. Without them a crypto asset takes the account's currency
// and another one the symbol of its price currency; with no asset either, the text is empty.
std::string TRoteamentoAccountAsset::GetCurrencyCode() {
  if (const TRotConfigManager* settings = Settings()) {
    return Kind().GetIsCripto() ? TRotConfigManager::CurrencyViewString2(settings)
                                : TRotConfigManager::CurrencyViewString(settings, false);
  }
  if (Kind().GetIsCripto()) return m_Account.AccCurrencyStr();
  return m_Asset ? CurrencySymbol(m_Asset->GetPriceCurrency()) : std::string();
}

// The currency that the asset's price is in, which is the reference's when the price comes from
// there. The order of the tests matters: a crypto spot asset keeps its own currency unless its
// reference is on a replay, and the later tests see just what the earlier ones let through.
std::string TRoteamentoAccountAsset::GetCurrencyOrigin() {
  if (!m_Asset) return CurrencyToStr(0);
  const TExchangeManager* exchanges = g_ExchangeManager;
  // A missing asset or exchange manager counts as no replay, so a null reference can be passed in.
  const auto isReplay = [&](const TCustomAsset* asset) {
    return exchanges && asset && exchanges->IsReplay(asset->Bolsa());
  };
  if (m_Asset->IsCriptoSpot() && !isReplay(m_AssetReference)) return m_Asset->CurrencyAsset();
  // A crypto asset priced through a future or an option, or itself on a replay, takes the currency
  // of its reference.
  if (m_Asset->IsCripto() && m_AssetReference &&
      (m_AssetReference->IsCriptoFuture() || m_AssetReference->IsCriptoOption() || isReplay(m_Asset))) {
    return m_AssetReference->CurrencyAsset();
  }
  if (m_Asset->IsCriptoFuture() && Kind().GetIsCollateral()) return GetAccountDesc().strCurrency;
  return m_Asset->CurrencyAsset();
}

// Stores the key in m_strGridKey: the account key, then the asset, then the hedge if there is one.
// Hedge 7 appends "_7" and hedge 0 appends nothing, so positions of one asset under different
// hedges keep different keys.
void TRoteamentoAccountAsset::GetAssetKey() {
  const IAccountBroker& broker = m_Broker;
  std::string key = MakeAccountKey(m_Account.AccountID(), broker.CorretoraID(), broker.FeedID(), m_strSubAccount);
  key += "_" + m_AssetID.ToString();
  if (m_nHedgeID != 0) key += "_" + std::to_string(m_nHedgeID);
  m_strGridKey = std::move(key);
}

void TRoteamentoAccountAsset::RecalcBrokerage() { m_ServerBrokerage.RecalcBrokerage(); }

void TRoteamentoAccountAsset::RecalcServerBrokerage() { m_ServerBrokerage.RecalcServerBrokerage(); }

// Orders are looked up in the master account, also for a sub-account. An operation whose order is
// not found there keeps the brokerage it had.
void TRoteamentoAccountAsset::RefreshOpenBrokerage() {
  if (!m_Trades.ComputeBrokerage()) return;
  for (const auto& operation : m_Trades.OpenOperations()) {
    if (const TRoteamentoOrder* order = m_Account.GetOrder(operation->strClOrdID))
      m_Trades.SetOperationBrokerage(*operation, TOrderBrokerage(*order).Brokerage());
  }
}

// The zero or reverse request that a cancel-then-zero left on the position: it goes out once the last awaited cancel
// is answered, and is then forgotten whatever the routing manager made of it.
void TRoteamentoAccountAsset::SendPendingRequest() {
  // A reference, not a copy: it must be sent before ResetPendingRequest clears it, or the routing
  // manager would be given an empty request.
  const TAssetZeroRequest& request = m_ZeroRequest;
  TAccountDescription desc = GetAccountDesc();
  // The wallet is the one stored with the request and replaces the one in the account's own
  // description.
  desc.nWalletID = request.PendingWalletID();
  Services().SendPendingZero(desc, request, m_nHedgeID);
  m_ZeroRequest.ResetPendingRequest();
}

namespace {

// Awaited cancels are listed in the log only up to this many.
constexpr std::size_t c_nMaxLoggedCancels = 14;

// Tells whether the record describes a position at all. Yesterday's side and the prices are not
// looked at, so a record with nothing else counts as empty and makes UpdateOpenPosition drop the
// stored position, while a bare collateral mark is enough to keep it.
bool HasContent(const AccountOpenPositionRec& record) {
  const auto open = [](const TAccPosRec& side) { return IsOneOf(side.Side, TOrderSide::bosBuy, TOrderSide::bosSell); };
  return open(record.apIntraday) || open(record.apConsolidated) || record.nSellOpenQtd != 0 ||
         record.nBuyOpenQtd != 0 || record.nBorrowQtd != 0 || record.bIsCollateral;
}

std::string PendingCancelText(const std::vector<std::string>* ids) {
  if (!ids || ids->empty()) return "[]";
  // Fourteen ids are listed in full and fifteen give [too many]; the number itself still stands in
  // the same log line.
  if (ids->size() > c_nMaxLoggedCancels) return "[too many]";
  return "[" + Join(*ids, ",") + "]";
}

// Prices in the logs: at least four decimals, twice as many for a crypto asset.
int LogPriceDigits(const TAsset* asset) {
  // For example, 2 digits become 4, a crypto asset with 2 gets 8 and one with 8 gets 16. Without
  // an asset the result is 4.
  const int digits = std::max(4, asset ? asset->FloatDigits() : 0);
  return asset && asset->IsCripto() ? digits * 2 : digits;
}

}  // namespace

// Takes in the server's record of the open position and tells whether anything changed. A record
// with content replaces the stored one if it differs, an empty one removes it, and an empty one
// with nothing stored is no change. The log is written either way.
bool TRoteamentoAccountAsset::UpdateOpenPosition(const AccountOpenPositionRec& PPosition) {
  TRoteamentoBasicAsset::UpdateOpenPosition(PPosition);
  const Currency serverBrokerage = TAssetServerBrokerage::ServerBrokerage(PPosition.dOpenServerBrokerage);
  bool bChanged = false;
  if (HasContent(PPosition)) {
    // The server's brokerage is compared separately because it is kept in m_ServerBrokerage: a
    // record that differs in nothing else still counts as a change.
    const bool bSame = m_OpenPosition && SameOpenPosition(*m_OpenPosition, PPosition) &&
                       m_ServerBrokerage.OpenServerBrokerage() == serverBrokerage;
    if (!bSame) {
      if (!m_OpenPosition) m_OpenPosition = std::make_unique<AccOpenPositionRec>();
      AccOpenPositionRec& stored = *m_OpenPosition;
      // Must be read before TakeOpenPosition overwrites the old quantity. Once raised, say by a
      // step from 100 to 150, the flag stays up through later records until CalculateOpenResult
      // has logged the new result.
      if (!m_bChangedPositionQtdOpen) m_bChangedPositionQtdOpen = stored.apIntraday.nQtd != PPosition.apIntraday.nQtd;
      // The identity comes from this asset's own fields, not from the record; the name is that of
      // the master account, also for a sub-account.
      stored.strAccount = m_strAccount;
      stored.strName = Titular();
      stored.nCorretora = m_nCorretoraID;
      stored.ftFeed = m_ftFeedID;
      TakeOpenPosition(stored, PPosition);
      // A coin priced in itself is worth one of itself.
      if (m_Asset && m_Asset->IsCriptoSpot() && m_Asset->BaseAsset() == m_Asset->CurrencyAsset())
        stored.apConsolidated.dAvgPrice = 1.0;
      m_ServerBrokerage.SetOpenServerBrokerage(serverBrokerage);
      // Without a figure from the server the brokerage has to be computed here. This matters for
      // sub-accounts, which start with the computing off.
      if (serverBrokerage == TAssetServerBrokerage::c_curNoServerBrokerage && !m_Trades.ComputeBrokerage()) {
        m_Trades.SetComputeBrokerage(true);
        AppendLogError("TRoteamentoAccountAsset.UpdateOpenPosition m_bComputeBrokerage = True");
      }
      // The conversions kept so far were made for the previous position, whose average price may
      // have been another.
      m_Conversions.ClearAvgConversions();
      bChanged = true;
    }
  } else if (m_OpenPosition) {
    // A null m_OpenPosition is how the class says that nothing is open, so the object is dropped
    // rather than zeroed, and the server's open brokerage goes with it.
    GuardedLog("TRoteamentoAccountAsset.UpdateOpenPosition : Error=", [&] { m_OpenPosition.reset(); });
    m_OpenPosition.reset();
    m_ServerBrokerage.ZeroOpenServerBrokerage();
    bChanged = true;
  }

  if (bChanged) {
    // The brokerage is brought up to date first, so that what OpenPositionChanged sets off finds
    // the new figure.
    m_ServerBrokerage.UpdateServerBrokerage();
    OpenPositionChanged();
    if (Kind().GetIsCollateral()) {
      std::string source;
      TryGetAssetReference(source, nullptr, 0, true);
    }
  }
  LogOpenPosition(PPosition, bChanged);
  // Reports a crypto position that came without an average price and is dated before the server's
  // today; one dated today is left out. The permission is cleared before the sending, so that the
  // statistic goes once.
  if (Kind().GetIsCripto() && Services().CanSendOpenStatistic() && PPosition.apConsolidated.dAvgPrice == 0 &&
      DateOf(PPosition.dtPositionDate) < DateOf(GetServerDateTime())) {
    Services().ClearCanSendOpenStatistic();
    SendStatistic(TVelmarStatisticType::stOpenPositionZeroPrice, m_AssetID.ToString(), std::to_string(m_nCorretoraID),
                  PPosition.strAccountID);
  }
  return bChanged;
}

void TRoteamentoAccountAsset::LogOpenPosition(const AccountOpenPositionRec& PPosition, bool bChanged) const {
  // Both lines name the asset.
  const std::string asset = PPosition.AssetID.ToString();
  // The plus before bChanged turns the bool into an int, to fit its %d.
  LogStructured(
      "TRoteamentoAccountAsset.UpdateOpenPosition: BrokerID=%d AccountID=%s SubAccountID=%s AssetID=%s HedgeID=%d "
      "Intraday=%s HasChanged=%d BuyOpenQtd=%d SellOpenQtd=%d BorrowQt=%d",
      {PPosition.nBrokerID, PPosition.strAccountID, PPosition.strSubAccountID, asset, PPosition.nHedgeID,
       LogValue<&TAccPosRec::AppendText>(PPosition.apIntraday), +bChanged, PPosition.nBuyOpenQtd,
       PPosition.nSellOpenQtd, PPosition.nBorrowQtd});
  // Leaving here spares the work of preparing the long text when the optional log is off.
  if (!g_bOptionalRoutingLog) return;
  const int digits = LogPriceDigits(m_Asset);
  const auto side = [&](const char* name, const TAccPosRec& position) {
    return TLoggedSide{name, position.Side, position.nQtd, position.dAvgPrice, digits};
  };
  AppendLogRotOptional(
      "TRoteamentoAccountAsset.UpdateOpenPosition : BrokerID={} Account={} SubAccount={} Ticker={} HedgeID={}{}{}{}"
      "\r\n  PriceStatus={} QtdStatus={} BuyOpenQtd={} SellOpenQtd={} BorrowQtd={} PositionDate={}"
      "\r\n  HasChanged={} HasGarbage={} Lote={} Exist={} LastEventID={}",
      PPosition.nBrokerID, PPosition.strAccountID, PPosition.strSubAccountID, asset, PPosition.nHedgeID,
      side("Consolidated", PPosition.apConsolidated), side("Intraday", PPosition.apIntraday),
      side("Yesterday", PPosition.apYeasterdayCons), velmar::ToString(PPosition.tpPriceStatus),
      velmar::ToString(PPosition.sqsQtdStatus), PPosition.nBuyOpenQtd, PPosition.nSellOpenQtd, PPosition.nBorrowQtd,
      TLogDateTime(PPosition.dtPositionDate), BoolToStr(bChanged), BoolToStr(HasGarbagePosition(m_AssetReference)),
      m_Asset ? std::to_string(m_Asset->Lote()) : std::string("Asset is Nil"), BoolToStr(m_OpenPosition != nullptr),
      PPosition.nLastEventID);
}

// Compares the server's totals of the day with the stored ones and takes them over when they
// differ. The totals, the server's brokerage and the two total average prices are tested one by
// one, and a difference in any of them is a change.
bool TRoteamentoAccountAsset::UpdateDailyPosition(const AccountTotalPositionRec& PPosition) {
  const Currency serverBrokerage = TAssetServerBrokerage::ServerBrokerage(PPosition.curTodayServerBrokerage);
  const bool bSame = m_DayTotals.SameDayTotals(PPosition) &&
                     m_ServerBrokerage.TodayServerBrokerage() == serverBrokerage &&
                     m_DayTotals.AvgBuyPriceTotalVosk() == PPosition.dAvgTotalBuyPrice &&
                     m_DayTotals.AvgSellPriceTotalVosk() == PPosition.dAvgTotalSellPrice;
  if (!bSame) {
    m_DayTotals.TakeDayTotals(PPosition);
    m_ServerBrokerage.SetTodayServerBrokerage(serverBrokerage);
    m_DayTotals.SetAvgBuyPriceTotalVosk(PPosition.dAvgTotalBuyPrice);
    m_DayTotals.SetAvgSellPriceTotalVosk(PPosition.dAvgTotalSellPrice);
    // When the server sends a figure, a master account does not take it over as its own brokerage
    // here, while a sub-account does. When it sends none, whichever account is not yet computing
    // starts to.
    if (serverBrokerage != TAssetServerBrokerage::c_curNoServerBrokerage) {
      // A sub-account computes nothing itself: the server's figure is its brokerage.
      if (m_SubAccount) m_Trades.SetTodayBrokerage(serverBrokerage.ToDouble());
    } else if (!m_Trades.ComputeBrokerage()) {
      m_Trades.SetComputeBrokerage(true);
      AppendLogError("TRoteamentoAccountAsset.UpdateDailyPosition m_bComputeBrokerage = True");
    }
    DailyPositionChanged();
  }
  if (g_bOptionalRoutingLog) {
    const int digits = LogPriceDigits(m_Asset);
    AppendLogRotOptional(
        "TRoteamentoAccountAsset.UpdateDailyPosition : BrokerID={} Account={} SubAccount={} Ticker={} HedgeID={} "
        "HasChanged={}\r\n  Intraday: BuyQtd={} SellQtd={} BuyPrice={:.{}f} SellPrice={:.{}f}"
        "\r\n  Consolidated: BuyQtd={} SellQtd={} BuyPrice={:.{}f} SellPrice={:.{}f}"
        "\r\n  AvgPriceTotalBuy={:.{}f} AvgPriceTotalSell={:.{}f} PriceStatus={} QtdStatus={} LastTrade={} "
        "TodayBrokerage={} ComputeBrokerage={} dtLastTrade={}",
        PPosition.nBrokerID, PPosition.strAccountID, PPosition.strSubAccountID, PPosition.AssetID.ToString(),
        PPosition.nHedgeID, BoolToStr(!bSame), PPosition.nIntradayBuyQtd, PPosition.nIntradaySellQtd,
        PPosition.dIntradayBuyAvgPrice, digits, PPosition.dIntradaySellAvgPrice, digits, PPosition.nConsolBuyQtd,
        PPosition.nConsolSellQtd, PPosition.dConsolBuyAvgPrice, digits, PPosition.dConsolSellAvgPrice, digits,
        PPosition.dAvgTotalBuyPrice, digits, PPosition.dAvgTotalSellPrice, digits,
        velmar::ToString(PPosition.tpPriceStatus), velmar::ToString(PPosition.sqsQtdStatus),
        TLogDateTime(m_DayTotals.LastTrade()), TLogNumber(m_ServerBrokerage.TodayServerBrokerage()),
        BoolToStr(m_Trades.ComputeBrokerage()), TLogDateTime(PPosition.dtLastTrade));
  }
  if (!bSame) {
    LogDailyResult();
    // Told directly instead of through the queue, and at the end, when the totals and the
    // brokerage already agree with each other.
    UpdateFinancialResult();
  }
  return !bSame;
}

void TRoteamentoAccountAsset::AddPosition(const KrovanAccountPositionRec& Position) {
  TRoteamentoBasicAsset::AddPosition(Position);
  // Recalculated after the base has added the position, so that the new part is included.
  m_ServerBrokerage.RecalcOpenBrokerage();
}

// Takes an order's new state into the trades and the brokerage, ends the wait for a zero order
// that has closed, and then gives a waiting zero or reverse its chance to go. An order without
// executions skips the trades and brokerage but not the last two steps.
void TRoteamentoAccountAsset::UpdateOrder(TRoteamentoOrder& OrderObj, Currency curOldBrokerage, bool /*bUpdateFull*/) {
  const auto* executions = OrderObj.m_Executions.ExecutionList();
  if (executions && !executions->empty()) {
    // An order dated after the reference day opens a new day. This has to come before its trades
    // are taken in, or they would be mixed with those of the old day.
    if (DateOf(OrderObj.Date()) > m_dtRefToday) m_OrderLists.StartOrderDay(OrderObj);
    m_Trades.UpdateOrderTrades(OrderObj);
    // Brokerage follows the traded quantity: an order that goes from 100 to 300 is charged for the
    // step, and a repeated message with 300 before and after adds nothing.
    if (m_Trades.ComputeBrokerage() && OrderObj.TradedQtd() != OrderObj.PrevTradedQtd()) {
      m_Trades.UpdateOrderBrokerage(OrderObj, OrderObj.TradedQtd(), OrderObj.PrevTradedQtd());
      m_ServerBrokerage.RecalcServerBrokerage();
      m_ServerBrokerage.AddOrderBrokerageChange(OrderObj, curOldBrokerage);
    }
  }
  // The close date marks the zero order as finished. Until it is set, a partly traded order stays
  // the pending one.
  if (IsSameOrderID(m_ZeroRequest.ZeroOrderClOrdID(), OrderObj.ClOrdID(), m_ZeroRequest.ZeroOrderVelmarID(),
                    OrderObj.VelmarID()) &&
      OrderObj.CloseDate() > 0) {
    m_ZeroRequest.ClearPendingZeroOrder();
  }
  // Comes last because it may send a new zero or reverse; by then the trades, the brokerage and
  // the pending zero reflect this order.
  UpdateCancelOrders(OrderObj);
}

// The base handles the order first and the waiting state is read afterwards, so that an answer
// which has just arrived is taken into account.
void TRoteamentoAccountAsset::UpdateCancelOrders(TRoteamentoOrder& OrderObj) {
  TRoteamentoBasicAsset::UpdateCancelOrders(OrderObj);
  if (m_ZeroRequest.PendingType() == TPendingOrderType::potUnknown) return;
  // Asked for the whole account and used in the log alone. The decision below asks about this
  // asset, so cancels pending on other assets do not hold the request back.
  const bool bPending = m_Account.HasPendingCancelOrders();
  AppendLogRoteamento(
      "TRoteamentoAccountAsset.UpdateCancelOrders : {} AssetID={} PendingOrdersCancelCount={} Orders={} Pending={}",
      GetAccountDesc().ToString(), m_AssetID.ToString(),
      m_ZeroRequest.PendingCancelResponse() ? m_ZeroRequest.PendingCancelResponse()->size() : 0,
      PendingCancelText(m_ZeroRequest.PendingCancelResponse()), BoolToStr(bPending));
  // Both must hold: no list of awaited cancels and no cancel pending on this asset. The first test
  // is for a null list, so one that exists but is empty still holds the request back.
  if (!m_ZeroRequest.PendingCancelResponse() && !m_Account.HasPendingCancelOrders(m_AssetID, 0)) {
    SendPendingRequest();
  }
}

// Starts a new day by dropping the trades, operations, positions and totals of the old one. An
// asset on a replay is left alone, because its days follow the replay's clock and not the
// server's.
void TRoteamentoAccountAsset::DateChanged() {
  const TExchangeManager* exchanges = g_ExchangeManager;
  if (exchanges && exchanges->IsReplay(m_AssetID)) return;
  m_Trades.TodayTrades().clear();
  // The new reference day also keeps UpdateOrder from starting the same day again when its first
  // order arrives.
  m_dtRefToday = DateOf(Services().ServerClock(false));
  m_Trades.ClearOpenOperations();
  m_Custody.ClearPosition();
  ClearAccountPosition();
  m_dMaxTotal = 0;
  m_nLastOrderEventID = -1;
  m_DayTotals.ClearStatistics();
  m_ServerBrokerage.ZeroTodayServerBrokerage();
  m_Trades.SetTodayBrokerage(0);
  // The daily result rests on trades that are gone, so it is marked for a new calculation; the
  // statistics are rebuilt after the clearing so that they start from the empty day.
  m_Results.NeedDailyCalculation();
  m_DayTotals.RecalcStatistics();
  AppendLogRotOptional("TRoteamentoAccountAsset.DateChanged : BrokerID={} Conta={} Ticker={} RefDate={}",
                       m_nCorretoraID, m_strAccount, m_AssetID.ToString(), DateToStr(m_dtRefToday));
}

// Forgets the orders of this asset, and bClearTrades is passed on to say whether their trades go
// too. The statistics are rebuilt afterwards, from what is left.
void TRoteamentoAccountAsset::ClearOrders(bool bClearTrades) {
  m_nLastOrderEventID = -1;
  m_OrderLists.ClearOrdersData(bClearTrades, true);
  m_Trades.ClearOpenOperations();
  m_DayTotals.RecalcStatistics();
  // A waiting zero or reverse counts on answers to cancels of orders that have just been dropped,
  // so it is forgotten with them.
  m_ZeroRequest.ClearCancelThenZero();
}

namespace {

// Subscription lines stop once so many accounts exist that they would flood the log.
bool SubscriptionLogging() { return g_bDetailedAccountLog; }

TAsset* HubAsset(TBaseDataLoader* loader, const TAssetIdentifier& AssetID, std::string_view strFromClass) {
  return loader ? loader->GetAsset(AssetID, {.bCreateAsset = true, .strFromClass = strFromClass}) : nullptr;
}

// Gives the exchange behind a replay one, where base coins and underlyings are looked up. Without
// the exchange manager the number comes back unchanged.
std::uint8_t ReplayOrigin(std::uint8_t nBolsa) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges ? exchanges->GetReplayOrigExchange(nBolsa) : nBolsa;
}

// The exchanges whose prices vary in decimals keep moving their best offers outside the session.
bool IsDecimalPriceExchange(std::uint8_t nBolsa) { return IsOneOf(nBolsa, 'N', 'Y', 't'); }

}  // namespace

// Finds the asset, its base and its price reference, then subscribes m_Listener to the asset's
// information and to the reference's quotes. The reference must be settled before the quote
// subscription, because a later switch has to take the listener off the old one.
void TRoteamentoAccountAsset::CreateAssets() {
  m_Fracionary.SetReference(nullptr);
  m_Asset = HubAsset(DataLoader(), m_AssetID, "TRoteamentoAccountAsset.CreateAssets1");
  m_AssetBase = m_Asset;
  if (m_Asset && m_Asset->IsCriptoSpot()) {
    m_AssetBase = HubAsset(DataLoader(), {m_Asset->BaseAsset(), ReplayOrigin(m_AssetID.nBolsa), m_AssetID.ftFeed},
                           "TRoteamentoAccountAsset.CreateAssets2");
  }
  if (!m_Asset) {
    AppendLogError("TRoteamentoAccountAsset.CreateAssets: Invalid AssetID: {}", m_AssetID.ToString());
  } else {
    std::string source;
    // Called without subscribing because ReferenceCommonForward may still replace the reference; a
    // subscription made now would stay on an asset that no longer gives the price.
    TryGetAssetReference(source, nullptr, 0, false);
    if (!m_AssetReference && !IsAssetInvalid(m_Asset)) m_AssetReference = m_Asset;
    m_Asset->AddInfoSubscriber(&m_Listener);
    ReferenceCommonForward();
    if (m_AssetReference) {
      m_AssetReference->Quote().AddCotationSubscriber(&m_Listener, {.strName = "TRoteamentoAccountAsset"});
      if (SubscriptionLogging()) {
        AppendLogVelmar(
            "TRoteamentoAccountAsset.CreateAssets: AddCotationSubs Account={} Corretora={} Asset={} AssetRef={} "
            "Source={}",
            m_strAccount, m_nCorretoraID, m_AssetID.ToString(), m_AssetReference->AssetID().ToString(), source);
      }
    }
  }
  OnAssetInfoChange(nullptr);
}

// A common forward is priced by its underlying.
void TRoteamentoAccountAsset::ReferenceCommonForward() {
  if (m_Asset->SecurityType() != TSecurityType::stForward ||
      m_Asset->SecuritySubType() != TSecuritySubType::ssCommonForward) {
    return;
  }
  TBaseDataLoader* loader = DataLoader();
  ITickerInfoManager* store = loader ? loader->GetTickerInfoManager() : nullptr;
  const TNewTickerInfo* info = store ? store->GetTicker(m_AssetID) : nullptr;
  // Without ticker information or an underlying, the reference chosen before stays in place.
  if (!info || info->arInfoUnderlying.empty()) return;
  const std::uint8_t exchange = ReplayOrigin(m_AssetID.nBolsa);
  if (exchange == ' ') return;
  // Of several underlyings the first gives the price. If it cannot be had, the forward is priced
  // by itself.
  TAsset* underlying = HubAsset(loader, {info->arInfoUnderlying.front().strTicker, exchange, m_AssetID.ftFeed},
                                "TRoteamentoAccountAsset.CreateAssets3");
  m_AssetReference = underlying ? underlying : m_Asset;
}

// Keeps a reference that has valid data and otherwise returns to the asset itself. With bSubscribe
// the listener moves to the new reference; without it the caller has to subscribe, as CreateAssets
// does.
void TRoteamentoAccountAsset::TryGetAssetReference(std::string& strSource, const TAssetIdentifier* /*pAssetID*/,
                                                   std::uint8_t /*nExchange*/, bool bSubscribe) {
  strSource.clear();
  if (Kind().GetIsCripto() && !m_bFindAssetRef && m_AssetReference && m_AssetReference->HasValidDataFromServer() &&
      m_AssetReference->AssetID() == m_AssetID && (Kind().GetIsCriptoSpot() || Kind().GetIsCollateral())) {
    Services().AddAssetReference(m_AssetID, m_AssetReference->AssetID());
  }
  // A replacement is due when the reference is missing or without valid server data, when it is on
  // exchange '4', or after ForgetInvalidReference has raised m_bFindAssetRef. If the asset already
  // is its own reference nothing happens, so the subscriptions are not repeated.
  const bool bChoose = !m_AssetReference || !m_AssetReference->HasValidDataFromServer() ||
                       m_AssetReference->Bolsa() == '4' || m_bFindAssetRef;
  if (!bChoose || !m_Asset || m_AssetReference == m_Asset) return;
  if (m_AssetReference) {
    AppendLogVelmar(
        "TRoteamentoAccountAsset.TryGetAssetReference: RemoveCotationSubs Account={} Corretora={} OldAsset={} "
        "NewAsset={} NewAsset.HasValidDataFromServer={}",
        m_strAccount, m_nCorretoraID, m_AssetReference->AssetID().ToString(), m_AssetID.ToString(),
        m_Asset->HasValidDataFromServer() ? "-1" : "0");
    // Must run while m_AssetReference still points to the old asset; otherwise that asset would go
    // on calling this listener with prices that no longer count.
    m_AssetReference->Quote().RemoveCotationSubscriber(&m_Listener);
    m_AssetReference->RemoveInfoSubscriber(&m_Listener);
  }
  m_AssetReference = m_Asset;
  if (!bSubscribe) return;
  m_AssetReference->Quote().AddCotationSubscriber(&m_Listener, {.strName = "TRoteamentoAccountAsset"});
  m_AssetReference->AddInfoSubscriber(&m_Listener);
  AppendLogVelmar(
      "TRoteamentoAccountAsset.TryGetAssetReference: AddCotationSubs Account={} Corretora={} Asset={} AssetRef={} "
      "Source={}",
      m_strAccount, m_nCorretoraID, m_AssetID.ToString(), m_AssetReference->AssetID().ToString(), strSource);
}

// Gives the asset whose price values the position and repairs the reference on the way. An id
// passed in is honoured for crypto spot; if that asset cannot be had, the usual choice follows.
// The result can be null, so callers check it.
TAsset* TRoteamentoAccountAsset::GetAssetRef(const TAssetIdentifier* pAssetIDRef, TPositionType ptPositionType) {
  if (pAssetIDRef && Kind().GetIsCriptoSpot()) {
    if (TAsset* asset = HubAsset(DataLoader(), *pAssetIDRef, "TRoteamentoAccountAsset.GetAssetRef")) return asset;
  }
  const bool bInvalid = m_AssetReference && IsAssetInvalid(m_AssetReference);
  if (!m_AssetReference || !m_AssetReference->HasValidDataFromServer() || bInvalid) {
    // Comes before the search because it raises m_bFindAssetRef, without which an invalid
    // reference that still has server data would be kept.
    if (bInvalid) ForgetInvalidReference();
    std::string source;
    TryGetAssetReference(source, nullptr, 0, true);
  }
  if (m_Asset && m_Fracionary.UpdateUseFracionary(ptPositionType)) return m_Fracionary.Reference();
  return m_AssetReference;
}

// Needs a reference, which both callers make sure of. The pointer stays set so that
// TryGetAssetReference can still unsubscribe from it; here its id is noted once and the search for
// another is switched on.
void TRoteamentoAccountAsset::ForgetInvalidReference() {
  if (!m_lstInvalidAsset) m_lstInvalidAsset = std::make_unique<std::vector<std::string>>();
  const std::string text = m_AssetReference->AssetID().ToString();
  if (std::ranges::find(*m_lstInvalidAsset, text) == m_lstInvalidAsset->end()) m_lstInvalidAsset->push_back(text);
  Services().RemoveAssetReference(m_AssetID);
  m_bFindAssetRef = true;
}

void TRoteamentoAccountAsset::OnAssetInfoChange(TCustomAsset* Sender) {
  if (m_Asset && Sender && m_Asset->IsCripto()) {
    // An existing reference is judged when the change comes from that asset, and has to go if its
    // ticker is closed or it is no longer valid. A missing one is looked for whichever asset has
    // changed.
    const bool bInvalid =
        !m_AssetReference ||
        (Sender->AssetID() == m_AssetReference->AssetID() &&
         (m_AssetReference->Quote().TickerState() == TTickerState::tsClosed || !m_AssetReference->IsValid()));
    if (bInvalid) {
      if (m_AssetReference) ForgetInvalidReference();
      std::string source;
      TryGetAssetReference(source, nullptr, 0, true);
    }
  }
  // New asset information can alter the results, so they are refreshed as after a quote; the null
  // quote keeps this call from counting as the first one.
  if (Sender) OnAssetCotationChange(nullptr, false);
}

bool TRoteamentoAccountAsset::HasAnyPosition() const {
  using enum TPositionType;
  return GetQtdOpenPosition(ptCustody) != 0 || GetQtdOpenPosition(ptConsolidated) != 0 ||
         GetQtdOpenPosition(ptIntraday) != 0;
}

void TRoteamentoAccountAsset::OnAssetTinyBookChange(TAssetQuote* Sender) {
  TRoteamentoBasicAsset::OnAssetTinyBookChange(Sender);
  const TRotConfigManager* settings = Settings();
  // Offers matter when the results use the opposite side's price. Otherwise they are followed just
  // for decimal-price exchanges outside the session, when the offers still move.
  if (!(settings && settings->Results().UseOppositeValues())) {
    if (!IsDecimalPriceExchange(m_AssetID.nBolsa) || IsAssetInSession(DataLoader(), m_AssetID)) return;
  }
  if (!HasAnyPosition()) return;
  // From now on, while opposite values are in use, OnAssetCotationChange leaves the refreshing to
  // the book, so one price move is not handled twice.
  m_bRefreshedWithTiny = true;
  m_Position.RiskRules().EvaluateControlRiskProximit();
  QueueFinancialResultUpdate();
}

void TRoteamentoAccountAsset::OnAssetCotationChange(TAssetQuote* Sender, bool bForce) {
  TRoteamentoBasicAsset::OnAssetCotationChange(Sender, bForce);
  // The first real quote gives the results a price to work with, so both are recalculated and
  // announced at once, ahead of the heavy-loading test below. Calls with a null Sender do not use
  // this up.
  if (Sender && m_bFirstAssetCotation) {
    m_bFirstAssetCotation = false;
    m_Results.NeedOpenCalculation();
    m_Results.NeedDailyCalculation();
    Services().UpdateFinancialResult(&m_Broker.Corretora(), &ResultAccount()->BasicAccount(), this,
                                     TFinancialResultChangeType::frcBoth, false);
  }
  // A virtual or collateral position without a buy average is given the reference's last close in
  // the view currency: a close of 20 at a rate of 5 gives 100. Once the average is not zero this
  // step is skipped.
  if (m_DayTotals.BuyAvgPriceTotal() == 0 && (GetBrokerIsVirtual() || Kind().GetIsCollateral())) {
    if (TAsset* reference = GetAssetRef(nullptr, TPositionType::ptUndefined)) {
      m_DayTotals.SetBuyAvgPriceTotal(ResultRules().Rate(reference->CurrencyAsset(), ResultRules().ViewCurrencyCode(),
                                                         AdjustDateToExchange(m_AssetID, 0), m_AssetID.nBolsa) *
                                      reference->Quote().LastClose());
    }
  }
  const TRotConfigManager* settings = Settings();
  const bool bOpposite = settings && settings->Results().UseOppositeValues();
  if (Services().HeavyLoading() || (bOpposite && m_bRefreshedWithTiny)) return;
  const bool bOnlyPositions = settings && settings->Results().ShowOnlyPositonAsset();
  // Open orders count as activity too, but not for crypto and not when the user shows just assets
  // with a position. The account is asked last, and not at all if a position exists.
  const bool bActive =
      HasAnyPosition() || (!bOnlyPositions && !Kind().GetIsCripto() && m_Account.HasOpenOrders(m_AssetID));
  if (bActive) {
    m_Position.RiskRules().EvaluateControlRiskProximit();
    QueueFinancialResultUpdate();
    return;
  }
  // What remains is a crypto asset that was traded but holds no position: its result can still
  // move with the conversion rate taken for the date of its last trade.
  if (!Kind().GetIsCripto() || !m_AssetReference || GetDateLastTrade() == 0) return;
  const double rate =
      ResultRules().Rate(m_Asset ? m_Asset->CurrencyAsset() : std::string(), ResultRules().ViewCurrencyCode(),
                         GetDateLastTrade(), m_AssetReference->Bolsa());
  // A rate that goes from 1.0 to 5.1 queues an update and the next quote at 5.1 does not, so a
  // stream of quotes does not become a stream of updates.
  if (bForce || rate != m_dLastConversion) {
    m_dLastConversion = rate;
    QueueFinancialResultUpdate();
  }
}

void TRoteamentoAccountAsset::OnAssetCurrencyConverterChange(TAsset* /*Sender*/, TDateTime dtDate) {
  // A date other than 0 forces the update, even where the rate equals the last one.
  OnAssetCotationChange(nullptr, dtDate != 0);
  if (const auto waiting = m_WaitingPosition.TakeWaitingPosition()) waiting(this);
}

void TRoteamentoAccountAsset::QueueFinancialResultUpdate() {
  if (m_bHasSendUpdate) return;
  // At most one update per asset waits in the routing manager's queue; the manager clears the flag when it
  // handles it.
  m_bHasSendUpdate = true;
  // The entry names the asset by its ids and carries no pointer to it, so it can wait in the queue
  // without depending on how long this object lives.
  Services().SafeAddUpdateFinancialResult({.AssetID = AssetID(), .AccDesc = GetAccountDesc(), .nHedgeID = HedgeID()});
}

// The change is of the results where the asset holds a position, consolidated first; both when it holds none.
void TRoteamentoAccountAsset::UpdateFinancialResult() {
  using enum TPositionType;
  // Cleared before the listeners are told, so that a change arriving meanwhile can queue the next
  // update.
  m_bHasSendUpdate = false;
  TFinancialResultChangeType kind = TFinancialResultChangeType::frcBoth;
  // With a consolidated quantity the kind stays frcBoth. Without one, 100 intraday gives
  // frcIntraday even if custody holds 50 as well, and custody alone gives frcCustody.
  if (GetQtdOpenPosition(ptConsolidated) == 0) {
    if (GetQtdOpenPosition(ptIntraday) != 0) {
      kind = TFinancialResultChangeType::frcIntraday;
    } else if (GetQtdOpenPosition(ptCustody) != 0) {
      kind = TFinancialResultChangeType::frcCustody;
    }
  }
  Services().UpdateFinancialResult(&m_Broker.Corretora(), &ResultAccount()->BasicAccount(), this, kind, false);
}

// Results are reported for the sub-account if there is one and for the master account otherwise.
// The pointer is not null, which the callers that dereference it unchecked rely on.
IPositionAccount* TRoteamentoAccountAsset::ResultAccount() const {
  if (m_SubAccount) return m_SubAccount;
  return &m_Account;
}

bool TRoteamentoAccountAsset::CalculateOpenResult(TPositionResult& Result, TPositionType ptPositionType,
                                                  const TAssetIdentifier* pAssetIDRef,
                                                  const std::string& strConversionCoin) {
  // Cleared before any test, so that a caller who gets false sees an empty result and not an
  // earlier one.
  Result = {};
  bool bHas = false;
  if (!m_Asset) {
    TExceptionObject::SilentException(this, "TRoteamentoAccountAsset.CalculateOpenResult : m_Asset = nil");
  } else {
    const std::string coin = Conversions().NormalizeConversionCoin(strConversionCoin);
    double close = 0;
    double avg = 0;
    TAsset* reference = GetAssetRef(pAssetIDRef, ptPositionType);
    // The reference is tested first because it is handed on dereferenced. If a condition fails,
    // the result stays empty and the method returns false.
    if (reference && HasOpenPosition(ptPositionType) && ResultRules().CanCalculateResult())
      bHas = AccountResults().OpenResult(Result, *reference, ptPositionType, pAssetIDRef, coin, close, avg);
    // Logs the first result after a change of the open quantity and lowers the flag; otherwise
    // each recalculation would write a line.
    if (m_bChangedPositionQtdOpen) {
      AppendLogRoteamento(
          "TRoteamentoAccountAsset.CalculateOpenResult BrokerID={} Conta={} Subconta={} AssetID={} OpenResult={} "
          "dClose={} dToday={}",
          m_nCorretoraID, m_strAccount, m_strSubAccount, m_AssetID.ToString(), FloatToStr(Result.dResult),
          FloatToStr(close), FloatToStr(avg));
      m_bChangedPositionQtdOpen = false;
    }
  }
  // Stored even when nothing could be calculated, so an old result does not linger there after the
  // position is gone.
  m_ServerBrokerage.SetLastOpenResult(Result.dResult);
  return bHas;
}

bool TRoteamentoAccountAsset::CalculateDailyResult(TPositionResult& Result, TCurrencyConvertResult& ccrRes,
                                                   TPositionType ptPositionType, const TAssetIdentifier* pAssetIDRef,
                                                   const std::string& strConversionCoin,
                                                   const TWaitingPositionEvent& a_WaitingPosition) {
  return AccountResults().CalculateDailyResult(Result, ccrRes, ptPositionType, pAssetIDRef, strConversionCoin,
                                               a_WaitingPosition);
}

// Prices, the other results and the values of the position.

double TRoteamentoAccountAsset::GetClose(TAsset* AssetAux, bool bConvert, const std::string& strConversionCoin) {
  // From here to the end the methods just hand their arguments to AccountResults() in the same
  // order, so a change to how a price, result or value is computed belongs there.
  return AccountResults().GetClose(AssetAux, bConvert, strConversionCoin);
}

double TRoteamentoAccountAsset::BuyOfferPrice(TAsset* Asset, bool bConvert, const std::string& strConversionCoin) {
  return AccountResults().BuyOfferPrice(Asset, bConvert, strConversionCoin);
}

double TRoteamentoAccountAsset::SellOfferPrice(TAsset* Asset, bool bConvert, const std::string& strConversionCoin) {
  return AccountResults().SellOfferPrice(Asset, bConvert, strConversionCoin);
}

double TRoteamentoAccountAsset::GetOppositePrice(const TAssetIdentifier* pAssetIDRef, bool bUseBuyOffer,
                                                 TPositionType ptPositionType, bool bConvert,
                                                 const std::string& strConversionCoin) {
  return AccountResults().GetOppositePrice(pAssetIDRef, bUseBuyOffer, ptPositionType, bConvert, strConversionCoin);
}

double TRoteamentoAccountAsset::GetLastClose(TAsset* AssetRef, const std::string& strConversionCoin) {
  return AccountResults().GetLastClose(AssetRef, strConversionCoin);
}

double TRoteamentoAccountAsset::GetLastClose() { return AccountResults().GetLastClose(); }

double TRoteamentoAccountAsset::GetCurrentClose() { return AccountResults().GetCurrentClose(); }

double TRoteamentoAccountAsset::AdjustValueCurrency(double dValue) {
  return AccountResults().AdjustValueCurrency(dValue);
}

bool TRoteamentoAccountAsset::GetOpenPercentegeResult(double& dResult, TPositionType ptPositionType,
                                                      const std::string& strConversionCoin) {
  return AccountResults().GetOpenPercentegeResult(dResult, ptPositionType, strConversionCoin);
}

bool TRoteamentoAccountAsset::GetDailyPercentegeResult(double& dResult, TPositionType ptPositionType,
                                                       const std::string& strConversionCoin) {
  return AccountResults().GetDailyPercentegeResult(dResult, ptPositionType, strConversionCoin);
}

// Unlike CalculateOpenResult, this leaves the last open result and the changed-quantity flag
// untouched here, so trying out a quantity or price does not pass for the real position.
bool TRoteamentoAccountAsset::CalculateCustomOpenResult(TPositionResult& Result, TPositionType ptPositionType,
                                                        std::int64_t nCustomQtd, double dCustomClose, bool bUnused,
                                                        double dCustomAvgPrice) {
  return AccountResults().CalculateCustomOpenResult(Result, ptPositionType, nCustomQtd, dCustomClose, bUnused,
                                                    dCustomAvgPrice);
}

bool TRoteamentoAccountAsset::CalculateCustomDailyResult(TPositionResult& Result, TPositionType ptPositionType,
                                                         std::int64_t nCustomQtd, std::int64_t nCustomQtdBuyToday,
                                                         std::int64_t nCustomQtdSellToday, double dCustomBuyPrice,
                                                         double dCustomSellPrice) {
  return AccountResults().CalculateCustomDailyResult(Result, ptPositionType, nCustomQtd, nCustomQtdBuyToday,
                                                     nCustomQtdSellToday, dCustomBuyPrice, dCustomSellPrice);
}

bool TRoteamentoAccountAsset::GetActualValuePosition(double& dResult, double& dResultRS, TPositionType ptPositionType,
                                                     std::int64_t nCustomQtd, const std::string& strConversionCoin) {
  return AccountResults().GetActualValuePosition(dResult, dResultRS, ptPositionType, nCustomQtd, strConversionCoin);
}

bool TRoteamentoAccountAsset::GetStartValuePosition(double& dResult, double& dResultRS, TPositionType ptPositionType,
                                                    std::int64_t nCustomQtd) {
  return AccountResults().GetStartValuePosition(dResult, dResultRS, ptPositionType, nCustomQtd);
}

bool TRoteamentoAccountAsset::GetActualValuePositionCustom(double& dResult, double& dResultRS, std::int64_t nCustomQtd,
                                                           TPositionType ptPositionType, bool bAllowOpposite) {
  return AccountResults().GetActualValuePositionCustom(dResult, dResultRS, nCustomQtd, ptPositionType, bAllowOpposite);
}

bool TRoteamentoAccountAsset::GetStartValuePositionCustom(double& dResult, double& dResultRS, std::int64_t nCustomQtd,
                                                          TPositionType ptPositionType) {
  return AccountResults().GetStartValuePositionCustom(dResult, dResultRS, nCustomQtd, ptPositionType);
}

}  // namespace velmar
