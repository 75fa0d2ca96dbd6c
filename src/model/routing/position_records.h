// Positions, their trades and the requests for them. Plain values, moved between the Krovan client thread and the
// routing manager.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/order_enums.h"
#include "model/routing/position_enums.h"
#include "platform/date_time.h"
#include "platform/numbers.h"

namespace velmar {

struct TFmtBlock;
class TFmtTarget;
class TLiteralText;
class TLogArg;
struct TFormatSettings;

// Asks for the positions of all accounts of a broker.
struct KrovanPositionRequest {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  bool bSubscribed = false;  // and for their changes
  TAvgPriceType aptPrice{};
};

// Asks for the position of one account in one asset.
struct KrovanPairPositionRequest {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::int64_t nMessageID = 0;
  bool bSubscribed = false;  // and for its changes
  std::string strTicker;
  std::uint8_t nBolsa = 0;  // exchange code
};

// Sets the currency in which positions are valued.
struct KrovanPositionCurrencyRequest {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strCurrency;
};

// Asks for the replay of an asset on a date.
struct KrovanReplayRequest {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  TAssetIdentifier AssetID;
  TDateTime dtDate = 0;
};

// The custody of one asset.
struct KrovanAccountPositionRec {
  TAssetIdentifier AssetID;
  std::int64_t nQtd = 0;
  std::int64_t nQtdDisp = 0;  // available
  std::int64_t nQtdD1 = 0;    // settling in one day
  std::int64_t nQtdD2 = 0;
  std::int64_t nQtdD3 = 0;
  std::int64_t nQtdBlocked = 0;
  std::int64_t nQtdPending = 0;
  std::int64_t nQtdAlloc = 0;  // allocated as collateral
  std::int64_t nQtdProvision = 0;
  std::int32_t nCodCarteira = 0;  // back-office portfolio
  std::string strDescCarteira;

  TFmtBlock ToFmtBlock() const;
};

struct KrovanAccountPositionReturnRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::vector<KrovanAccountPositionRec> lstPosition;
  TDateTime dtLastCheck = 0;
  TDateTime dtLastChange = 0;
};

struct TAccPosRec {
  TOrderSide Side{};      // bosUnknown when flat
  std::int64_t nQtd = 0;  // never negative
  double dAvgPrice = 0;

  // "AccPosRec=(Side=%s Qtd=%d AvgPrice=%f)", in the process's settings or in the given ones; an entry keeps the side
  // by value (LogValue) and its writer makes the text.
  std::string ToString() const;
  static std::string Text(const TAccPosRec& side, const TFormatSettings& settings);
  // The same text, appended to `text`.
  static void AppendText(const TAccPosRec& side, const TFormatSettings& settings, std::string& text);
};

// The open position of an account in one asset and hedge id.
struct AccountOpenPositionRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  TFeedType ftFeed{};
  TAssetIdentifier AssetID;
  TAccPosRec apIntraday;
  TAccPosRec apConsolidated;  // custody plus intraday
  bool bHasYeasterdayCons = false;
  TAccPosRec apYeasterdayCons;
  TPriceStatus tpPriceStatus{};
  TSwingQtdStatus sqsQtdStatus{};
  TDateTime dtPositionDate = 0;
  std::int64_t nSellOpenQtd = 0;  // in open orders
  std::int64_t nBuyOpenQtd = 0;   // in open orders
  bool bIsCollateral = false;
  std::int64_t nWalletID = 0;
  std::string strWalletName;
  std::int32_t nHedgeID = 0;
  std::int64_t nLastEventID = 0;
  TDateTime dtLastEventDate = 0;
  double dPrice = 0;  // last price used for the open result
  double dAvgPrice = 0;
  double dOpenServerBrokerage = 0;
  std::int64_t nBorrowQtd = 0;

  TFmtBlock ToFmtBlock() const;
  // The same block after a heading of the entry's own, put in `target` in one piece.
  void AppendTo(TFmtTarget target, TLiteralText heading, std::initializer_list<TLogArg> headingArgs) const;
};

// What an account bought and sold of one asset.
struct AccountTotalPositionRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  TFeedType ftFeed{};
  TAssetIdentifier AssetID;
  std::int64_t nIntradayBuyQtd = 0;
  std::int64_t nIntradaySellQtd = 0;
  double dIntradayBuyAvgPrice = 0;
  double dIntradaySellAvgPrice = 0;
  TPriceStatus tpPriceStatus{};
  TSwingQtdStatus sqsQtdStatus{};
  std::int64_t nConsolBuyQtd = 0;
  std::int64_t nConsolSellQtd = 0;
  double dConsolBuyAvgPrice = 0;
  double dConsolSellAvgPrice = 0;
  std::int64_t nWalletID = 0;
  std::string strWalletName;
  TDateTime dtLastTrade = 0;
  std::int32_t nHedgeID = 0;
  std::int64_t nBuyToday = 0;
  std::int64_t nSellToday = 0;
  double dAvgBuy = 0;
  double dAvgSell = 0;
  double curTodayServerBrokerage = 0;
  double dAvgTotalBuyPrice = 0;
  double dAvgTotalSellPrice = 0;

  TFmtBlock ToFmtBlock() const;
  // The same block after a heading of the entry's own, put in `target` in one piece.
  void AppendTo(TFmtTarget target, TLiteralText heading, std::initializer_list<TLogArg> headingArgs) const;
};

// An open and a daily position that arrived together.
struct AccountFullPositionRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::optional<AccountTotalPositionRec> DailyPosition;
  std::optional<AccountOpenPositionRec> OpenPosition;
  TKrovanResultType ResultType{};
};

// An open position in a list that spans accounts.
struct AccOpenPositionRec {
  std::string strAccount;
  std::string strSubAccount;
  std::string strName;
  std::int32_t nCorretora = 0;  // broker
  TFeedType ftFeed{};
  TAccPosRec apIntraday;
  TAccPosRec apConsolidated;
  bool bHasYeasterdayCons = false;
  TAccPosRec apYeasterdayCons;
  TPriceStatus tpPriceStatus{};
  TSwingQtdStatus sqsQtdStatus{};
  TDateTime dtPositionDate = 0;
  bool bIsCollateral = false;
  std::int64_t nBuyOpenQtd = 0;
  std::int64_t nSellOpenQtd = 0;
  std::int64_t nLastEventID = 0;
  std::int64_t nBorrowQtd = 0;
};

// Whether the kept open position already says what a new record says. The collateral flag is not compared.
bool SameOpenPosition(const AccOpenPositionRec& stored, const AccountOpenPositionRec& record);
// Copies into the kept open position what a new record says of it; the holder's own fields stay.
void TakeOpenPosition(AccOpenPositionRec& stored, const AccountOpenPositionRec& record);

// A trade as the trade history delivers it.
struct PositionTradeRec {
  std::string strClOrdID;
  std::int32_t nBrokerId = 0;
  std::string strAccID;
  TAssetIdentifier AssetID;
  TDateTime dtDate = 0;  // server time
  TDateTime dtDateLocal = 0;
  TOrderSide Side{};
  std::int64_t nQtd = 0;
  double dPrice = 0;
  std::int32_t nPos = 0;  // index of the trade in its order
  std::int64_t nWalletID = 0;
  bool bIsTransfer = false;  // between wallets
  double dCommissionValue = 0;

  TFmtBlock ToFmtBlock() const;
};

// An account owns its trades one by one: the positions keep pointers to them, which must outlive any growth or
// shrinking of the list.
using TPositionTradeList = std::vector<std::unique_ptr<PositionTradeRec>>;

// A trade as an operation of a position keeps it.
struct OperationOrderRec {
  std::string strClOrdID;
  TDateTime dtDate = 0;
  std::int64_t nQtd = 0;
  double dPrice = 0;
  bool bAgressor = false;      // took liquidity
  bool bAveragePrice = false;  // counts in the average price
  Currency curBrokerage{};
  bool bServerBrokerage = false;  // the server gave curBrokerage
  TOrderSide Side{};
};

// An execution as the routing manager keeps it.
struct BrokerOrderTradeRec {
  TDateTime dtDate = 0;
  std::int64_t nQtd = 0;
  double dPrice = 0;
  TExecutionType TradeType{};
  std::string strExecID;
};

struct AssetOperationSummaryRec {
  std::int64_t nQtd = 0;
  TOrderValidity Validade{};
};

// The user's correction of a trade's price.
struct ChangeTradePrice {
  std::int64_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccount;
  std::string strSubAccount;
  TAssetIdentifier AssetID;
  bool bHistory = false;  // the trade is of an earlier day
  std::int32_t nTradeID = 0;
  std::uint64_t nOperationID = 0;
  double dPrice = 0;
  std::int32_t nHedgeID = 0;
};

// Position assets: the position that the trade statistics follow, and the identity of a position asset as others
// are told of it.
struct TypeFinancialControl {
  std::int64_t nQtd = 0;
  TOrderSide Side{};
  double dPrice = 0;
};

// Handed to the caller, who owns it.
struct RotAssetInfo {
  TAssetIdentifier AssetID;
  std::int32_t nHedgeID = 0;
  bool bBrokerIsSimulator = false;
  bool bBrokerIsMocked = false;
  std::string strCorretoraName;
};

// Which position asset of which account changed: queued to the routing manager.
struct RotBasicAssetInfo {
  TAssetIdentifier AssetID;
  TAccountDescription AccDesc;
  std::int32_t nHedgeID = 0;
};

}  // namespace velmar
