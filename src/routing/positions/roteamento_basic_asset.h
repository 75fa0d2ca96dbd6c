// The position of one asset and hedge id inside one position object, an account's or a wallet's: what both kinds
// share. Custody, the day's quantities and averages, the server's open position, the trades of the day merged with
// the orders' executions, the open operations that carry the brokerage, the pending zero or reverse request, the
// fractional-market references, and the cached results. Lives on the connector thread; its position object owns it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/market/asset_listeners.h"
#include "model/market/currency_converter_base.h"
#include "model/routing/account_description.h"
#include "model/routing/order_enums.h"
#include "model/routing/position_enums.h"
#include "model/routing/position_records.h"
#include "model/routing/strategy_definition.h"
#include "platform/date_time.h"
#include "platform/numbers.h"
#include "routing/positions/asset_avg_prices.h"
#include "routing/positions/asset_conversions.h"
#include "routing/positions/asset_custody.h"
#include "routing/positions/asset_daily_calc_log.h"
#include "routing/positions/asset_day_totals.h"
#include "routing/positions/asset_fracionary.h"
#include "routing/positions/asset_kind.h"
#include "routing/positions/asset_market_listener.h"
#include "routing/positions/asset_results.h"
#include "routing/positions/asset_server_position.h"
#include "routing/positions/asset_trades.h"
#include "routing/positions/asset_zero_request.h"
#include "routing/positions/waiting_position.h"

namespace velmar {

class IPositionServices;
class IResultDisplaySettings;
class TAsset;
class TAssetQuote;
class TBaseDataLoader;
class TCustomAsset;
class TRotConfigManager;
class TRoteamentoBasicPosition;
class TRoteamentoOrder;

class TRoteamentoBasicAsset {
 public:
  // A custom quantity that stands for the open quantity of the position type, and a price that stands for none.
  static constexpr std::int64_t c_nWholePosition = INT64_MAX;
  static constexpr double c_dNoPrice = 1.7976931348623157e308;

  virtual ~TRoteamentoBasicAsset();
  TRoteamentoBasicAsset(const TRoteamentoBasicAsset&) = delete;
  TRoteamentoBasicAsset& operator=(const TRoteamentoBasicAsset&) = delete;

  // " BrokerID=... Conta=... WalletID=... Ticker=...", or "nil" without a position object.
  std::string ToString() const;

  // What the asset registers with the assets, quotes and currency converter it listens to; it hands each event to the
  // slot for it below.
  TAssetMarketListener& Listener() { return m_Listener; }

  // Slots, in the order that the descendants fill them in. What only one kind of position asset is asked, such as its
  // custom results, start values, percentages, offers and opposite price, or its day's figures, is that kind's
  // own.
  virtual bool CalculateOpenResult(TPositionResult& Result, TPositionType ptPositionType,
                                   const TAssetIdentifier* pAssetIDRef, const std::string& strConversionCoin);
  virtual bool CalculateDailyResult(TPositionResult& Result, TCurrencyConvertResult& ccrRes,
                                    TPositionType ptPositionType, const TAssetIdentifier* pAssetIDRef,
                                    const std::string& strConversionCoin,
                                    const TWaitingPositionEvent& a_WaitingPosition);
  virtual void CreateAssets();
  virtual void GetAssetKey();
  virtual double GetClose(TAsset* AssetAux, bool bConvert, const std::string& strConversionCoin);
  virtual TAccountDescription GetAccountDesc() const;
  virtual void RecalcBrokerage() = 0;
  virtual void RecalcServerBrokerage() = 0;
  virtual void AddPosition(const KrovanAccountPositionRec& Position);
  virtual void UpdateOrder(TRoteamentoOrder& OrderObj, Currency curOldBrokerage, bool bUpdateFull);
  virtual bool DeleteOrder(TRoteamentoOrder& OrderObj, bool bRemoveZeroOrder);
  virtual void UpdateCancelOrders(TRoteamentoOrder& OrderObj);
  virtual void DateChanged();
  virtual std::int64_t GetQtdAvailablePosition(TPositionType ptPositionType);
  virtual bool GetActualValuePosition(double& dResult, double& dResultRS, TPositionType ptPositionType,
                                      std::int64_t nCustomQtd, const std::string& strConversionCoin);
  virtual double GetLastClose();
  // True when the stored open position changed.
  virtual bool UpdateOpenPosition(const AccountOpenPositionRec& PPosition);
  virtual bool GetBrokerIsVirtual() const;
  virtual std::string GetCurrencyOrigin();
  // A null sender comes from the asset itself.
  virtual void OnAssetInfoChange(TCustomAsset* Sender);
  virtual void OnAssetTinyBookChange(TAssetQuote* Sender);
  virtual void OnAssetCotationChange(TAssetQuote* Sender, bool bForce);
  virtual void OnAssetTheoreticalChange(TAssetQuote* Sender);
  virtual void OnAssetCurrencyConverterChange(TAsset* Sender, TDateTime dtDate);
  virtual void RefreshOpenBrokerage() = 0;

  // Position intake.
  void ClearAccountPosition();
  void OpenPositionChanged();
  void DailyPositionChanged();
  void InvalidatePosition();
  void UpdateMaxTotal();

  // Quantities and sides. ptUndefined stands for the configured default everywhere.
  std::int64_t GetQtdOpenPosition(TPositionType ptPositionType) const;
  TOrderSide GetSideOpenPosition(TPositionType ptPositionType) const;
  bool HasOpenPosition(TPositionType ptPositionType) const;
  std::int64_t GetQtdDisp();
  bool ClosingSwing() const;
  bool HasGarbagePosition(const TAsset* AssetRef) const;
  TDateTime GetDateLastTrade() const;

  // Zero-position and cancel-then-zero.
  TAssetZeroRequest& ZeroRequest() { return m_ZeroRequest; }
  const TAssetZeroRequest& ZeroRequest() const { return m_ZeroRequest; }

  // Trades of the day, the open operations and the brokerage.
  TAssetTrades& Trades() { return m_Trades; }
  const TAssetTrades& Trades() const { return m_Trades; }
  // A trade of a later day than the trading date makes that day the trading date.
  void TakeTradeDay(TDateTime dtDay);

  // Fractional market: the fractional asset that prices a position below a lot.
  TAssetFracionary& Fracionary() { return m_Fracionary; }

  // At most five times in a window of about 30 seconds.
  void SetWaitingPosition(TWaitingPositionEvent a_WaitingPosition) {
    m_WaitingPosition.SetWaitingPosition(std::move(a_WaitingPosition));
  }
  // Runs the daily calculation with its log open and writes the log out.
  void LogDailyResult() { m_DailyLog.LogDailyResult(); }
  // A new record for the caller.
  std::unique_ptr<RotAssetInfo> GetRotAssetInfo() const;

  // Results, cached per position type and close, and the figures of one result.
  TAssetResults& Results() { return m_Results; }

  // Average prices.
  TAssetAvgPrices AvgPrices() { return TAssetAvgPrices(*this); }
  // Without the collateral rules; Sender is told when a pending conversion completes.
  double GetAvgPriceOpenPosition(ICurrencyConverterNotifiable* Sender, const std::string& strDest,
                                 TPositionType ptPositionType) {
    return AvgPrices().GetAvgPriceOpenPosition(Sender, strDest, ptPositionType);
  }

  // Prices.
  double GetClose();

  // Conversion of values from the asset's price currency.
  TAssetConversions& Conversions() { return m_Conversions; }

  // What kind of asset it holds: crypto, replayed, collateral, shown, and its price currency.
  TAssetKind Kind() const { return TAssetKind(*this); }

  // The custody quantities and portfolio from the back office.
  TAssetCustody& Custody() { return m_Custody; }
  const TAssetCustody& Custody() const { return m_Custody; }

  // The server's figures of the day and the trade statistics.
  TAssetDayTotals& DayTotals() { return m_DayTotals; }
  const TAssetDayTotals& DayTotals() const { return m_DayTotals; }

  // The server's open position: its stored record, open order quantities, borrowed quantity and last event.
  TAssetServerPosition ServerPosition() const {
    return TAssetServerPosition(*this, m_OpenPosition.get(), m_nLastPositionEventID, m_nLastPositionEventDate);
  }

  // Properties.
  TRoteamentoBasicPosition& ParentPosition() const { return m_Position; }
  // What the position's owner hands it from the routing manager.
  IPositionServices& Services() const;
  // The routing settings of the position; may be null.
  TRotConfigManager* Settings() const;
  const IResultDisplaySettings* ResultDisplay() const;
  // The data loader of the position's routing manager; null while there is none.
  TBaseDataLoader* DataLoader() const;
  const TAssetIdentifier& AssetID() const { return m_AssetID; }
  TAsset* Asset() const { return m_Asset; }
  TAsset* AssetReference() const { return m_AssetReference; }
  TAsset* AssetBase() const { return m_AssetBase; }
  // The reference asset stops telling this asset of its quotes and is forgotten; it is chosen again on the next
  // request.
  void ReleaseAssetReference();
  // The configured default for ptUndefined.
  TPositionType ResolvePositionType(TPositionType ptPositionType) const;
  bool IsDI1() const { return m_bIsDI1; }
  std::int32_t HedgeID() const { return m_nHedgeID; }
  double MaxTotal() const { return m_dMaxTotal; }
  const std::string& GridDictionaryKey() const { return m_strGridKey; }
  std::int64_t LastOrderEventID() const { return m_nLastOrderEventID; }

 protected:
  // Steps that call no slot. The descendant's factory runs Initialize once its own fields are set.
  TRoteamentoBasicAsset(TRoteamentoBasicPosition& Position, const TAssetIdentifier& AssetID, std::int32_t nHedgeID);
  // Logs the creation, resolves the key and the assets through the slots, and clears the pending request.
  void Initialize();

  // What the asset hears of the market.
  TAssetMarketListener m_Listener{*this};

  // Identity and assets.
  TRoteamentoBasicPosition& m_Position;  // the owner
  TAssetIdentifier m_AssetID;
  TAsset* m_Asset = nullptr;           // not owned
  TAsset* m_AssetReference = nullptr;  // not owned; its quotes price the position
  TAsset* m_AssetBase = nullptr;       // not owned
  bool m_bIsDI1 = false;               // quoted as a rate
  std::int32_t m_nHedgeID = 0;

  // Custody, from the back office; one asset may come in one record per portfolio.
  TAssetCustody m_Custody;

  // The day's figures from the server and the trade statistics.
  TAssetDayTotals m_DayTotals{*this};

  // The result cache.
  TAssetResults m_Results{*this};
  // The last conversion rate and the converted averages.
  TAssetConversions m_Conversions{*this};

  double m_dMaxTotal = 0;  // highest daily money result of the day

  // The server's open position and the last position event.
  std::unique_ptr<AccOpenPositionRec> m_OpenPosition;
  std::int64_t m_nLastPositionEventID = -1;
  TDateTime m_nLastPositionEventDate = 0;
  TDateTime m_dtRefToday = 0;  // the trading date, no time
  std::int64_t m_LastQtdAvailable = 0;
  std::string m_strGridKey;

  // Today's trades, the open operations and the brokerage.
  TAssetTrades m_Trades{*this};

  // The cancel-then-zero request and the zero order in flight.
  TAssetZeroRequest m_ZeroRequest{*this};

  // The fractional assets that price a position below a lot.
  TAssetFracionary m_Fracionary{*this};

  // The steps of the daily calculation, written out on request.
  TAssetDailyCalcLog m_DailyLog{*this};

  std::int64_t m_nLastOrderEventID = -1;

  // The callback of a pending conversion, and how often it was set lately.
  TAssetWaitingPosition m_WaitingPosition;
};

}  // namespace velmar
