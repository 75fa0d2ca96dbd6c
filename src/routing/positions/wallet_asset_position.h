// The position of one asset inside one wallet: the wallet's share of an account's custody, intraday and consolidated
// position, its orders and trades in the asset, the brokerage they carry, the zero or reverse request waiting for
// its cancels, the prices that value it and its results. Lives on the connector thread; the wallet creates, owns and
// frees it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "routing/orders/order_list.h"
#include "routing/positions/asset_deferred_zero.h"
#include "routing/positions/roteamento_account_oco_preview.h"
#include "routing/positions/roteamento_basic_asset.h"
#include "routing/positions/wallet_asset_brokerage.h"
#include "routing/positions/wallet_asset_results.h"

namespace velmar {

class IWalletServices;
class TWalletPosition;

class TRoteamentoWalletAsset final : public TRoteamentoBasicAsset {
 public:
  // Position is the owning wallet; the asset takes hedge id 0.
  static std::unique_ptr<TRoteamentoWalletAsset> Create(TWalletPosition& Position, const TAssetIdentifier& AssetID);
  ~TRoteamentoWalletAsset() override;

  // Process-wide: wallet assets alive now.
  static std::int64_t LiveCount();

  // Results: the slots forward to the view.
  bool CalculateOpenResult(TPositionResult& Result, TPositionType ptPositionType, const TAssetIdentifier* pAssetIDRef,
                           const std::string& strConversionCoin) override {
    return WalletResults().CalculateOpenResult(Result, ptPositionType, pAssetIDRef, strConversionCoin);
  }
  bool CalculateDailyResult(TPositionResult& Result, TCurrencyConvertResult& ccrRes, TPositionType ptPositionType,
                            const TAssetIdentifier* pAssetIDRef, const std::string& strConversionCoin,
                            const TWaitingPositionEvent& a_WaitingPosition) override {
    return WalletResults().CalculateDailyResult(Result, ccrRes, ptPositionType, pAssetIDRef, strConversionCoin,
                                                a_WaitingPosition,
                                                m_DailyLog.CanLogCalcDaily() ? &m_DailyLog.LogCalcDaily() : nullptr);
  }
  bool CalculateCustomOpenResult(TPositionResult& Result, TPositionType ptPositionType, std::int64_t nCustomQtd,
                                 double dCustomClose, bool bUnused, double dCustomAvgPrice) {
    return WalletResults().CalculateCustomOpenResult(Result, ptPositionType, nCustomQtd, dCustomClose, bUnused,
                                                     dCustomAvgPrice);
  }
  bool CalculateCustomDailyResult(TPositionResult& Result, TPositionType ptPositionType, std::int64_t nCustomQtd,
                                  std::int64_t nCustomQtdBuyToday, std::int64_t nCustomQtdSellToday,
                                  double dCustomBuyPrice, double dCustomSellPrice) {
    return WalletResults().CalculateCustomDailyResult(Result, ptPositionType, nCustomQtd, nCustomQtdBuyToday,
                                                      nCustomQtdSellToday, dCustomBuyPrice, dCustomSellPrice);
  }
  // The results of the open position and of the day: a view on the asset, built on use.
  TWalletAssetResults WalletResults() { return TWalletAssetResults(*this); }

  // Prices, currency and values.
  std::string GetCurrencyCode();
  void CreateAssets() override;
  void GetAssetKey() override;
  double GetCurrentClose();
  double GetClose(TAsset* AssetAux, bool bConvert, const std::string& strConversionCoin) override;
  using TRoteamentoBasicAsset::GetClose;
  double BuyOfferPrice(TAsset* Asset, bool bConvert, const std::string& strConversionCoin);
  double SellOfferPrice(TAsset* Asset, bool bConvert, const std::string& strConversionCoin);
  TAccountDescription GetAccountDesc() const override;
  double AdjustValueCurrency(double dValue) { return dValue; }
  bool GetActualValuePosition(double& dResult, double& dResultRS, TPositionType ptPositionType, std::int64_t nCustomQtd,
                              const std::string& strConversionCoin) override;
  bool GetStartValuePosition(double& dResult, double& dResultRS, TPositionType ptPositionType, std::int64_t nCustomQtd);
  bool GetActualValuePositionCustom(double& dResult, double& dResultRS, std::int64_t nCustomQtd,
                                    TPositionType ptPositionType, bool bAllowOpposite);
  bool GetStartValuePositionCustom(double& dResult, double& dResultRS, std::int64_t nCustomQtd,
                                   TPositionType ptPositionType);
  double GetLastClose() override;
  double GetOppositePrice(const TAssetIdentifier* pAssetIDRef, bool bUseBuyOffer, TPositionType ptPositionType,
                          bool bConvert, const std::string& strConversionCoin);
  std::string GetCurrencyOrigin() override;

  // Brokerage. The base's two brokerage slots are today's and the open brokerage.
  void RecalcBrokerage() override { Brokerage().CalculateTodayBrokerage(); }
  void RecalcServerBrokerage() override { Brokerage().CalculateOpenBrokerage(); }
  void RefreshOpenBrokerage() override { Brokerage().RefreshOpenBrokerage(); }
  // The brokerage of the wallet's orders in the asset: a view on the asset, built on use.
  TWalletAssetBrokerage Brokerage() { return TWalletAssetBrokerage(*this); }

  // Position intake, orders and the zero request; the request that waits for the broker's leave.
  TAssetDeferredZero& DeferredZero() { return m_DeferredZero; }
  // True when the kept open position changed.
  bool UpdateOpenPosition(const AccountOpenPositionRec& PPosition) override;
  // True when the day totals changed.
  bool UpdateDailyPosition(const AccountTotalPositionRec& PPosition);
  void AddPosition(const KrovanAccountPositionRec& Position) override;
  void UpdateOrder(TRoteamentoOrder& OrderObj, Currency curOldBrokerage, bool bUpdateFull) override;
  void UpdateZeroOrder(const TRoteamentoOrder& OrderObj);
  void UpdateCancelOrders(TRoteamentoOrder& OrderObj) override;
  std::int64_t GetQtdAvailablePosition(TPositionType ptPositionType) override;

  // Trades and the day.
  void DateChanged() override;
  void ClearOrdersData();
  void AddTradesHistory(const PositionTradeRec& PTrade);
  void RestoreTradesByAccID(const std::string& strAccountID);
  void ClearHistoryTradesAll();

  // Quotes and the financial result.
  void OnAssetInfoChange(TCustomAsset* Sender) override;
  void OnAssetTinyBookChange(TAssetQuote* Sender) override;
  void OnAssetCotationChange(TAssetQuote* Sender, bool bForce) override;
  void OnAssetTheoreticalChange(TAssetQuote* Sender) override;
  void OnAssetCurrencyConverterChange(TAsset* Sender, TDateTime dtDate) override;
  // At most one request per asset waits in the routing manager's queue.
  void RequestFinancialResultUpdate();
  // The currency view changed: the results again, the open brokerage rebuilt when it counts, and the wallet told.
  void RefreshCurrencyView();
  // The routing manager serves a queued request.
  void UpdateFinancialResult();

  // Reference assets.
  // The asset whose prices value the position: the fractional market for an odd lot while it has a price.
  TAsset* GetAssetRef();
  // The asset of a crypto exchange that pAssetIDRef names, or else the price asset.
  TAsset* ValuationAsset(const TAssetIdentifier* pAssetIDRef);
  // The rate from one currency to another with this asset as the converter's listener.
  double Rate(const std::string& strOrigin, const std::string& strDest, std::uint8_t nExchange, TDateTime dtDate,
              TCurrencyConvertResult* ccrRes = nullptr);
  // (Re)chooses the reference of a crypto position; pAssetID may be null.
  void TryGetAssetReference(const TAssetIdentifier* pAssetID, bool bSubscribe);

  // OCO previews.
  void ClearPendingOCO() { m_AccountOCOPreview->ClearPendingOCOList(); }
  // Null while none is pending.
  const std::vector<TOCOPreviewInfo>* LstPendingOCO() const { return m_AccountOCOPreview->LstOCOPreview(); }
  TRoteamentoAccountOCOPreview& AccountOCOPreview() const { return *m_AccountOCOPreview; }

  // Properties.
  TWalletPosition& Wallet() const;
  // What the wallet asks of its wallet manager.
  IWalletServices& WalletServices() const;
  const std::vector<std::unique_ptr<PositionTradeRec>>& HistoryTrades() const { return m_lstTradesHistory; }
  bool HasSendUpdate() const { return m_bHasSendUpdate; }
  std::int64_t LastUpdatePositionTime() const { return m_nLastUpdatePositionTime; }

 private:
  explicit TRoteamentoWalletAsset(TWalletPosition& Position, const TAssetIdentifier& AssetID);

  bool IsAccountCurrencyCoin() const;
  void ArchiveTodayTrades();
  void QuoteChanged(TAssetQuote* Sender);
  // The value of a quantity at a price on the reference asset.
  bool StartValue(double& dResult, double& dResultRS, std::int64_t nQtd, double dPrice);

  std::vector<std::unique_ptr<PositionTradeRec>> m_lstTradesHistory;  // of earlier days
  bool m_bHasSendUpdate = false;  // a financial-result update is queued and not yet served
  std::unique_ptr<TRoteamentoAccountOCOPreview> m_AccountOCOPreview =
      std::make_unique<TRoteamentoAccountOCOPreview>(Services());
  TDateTime m_dtQuoteDate = 0;                 // of the last quote seen
  std::int64_t m_nLastUpdatePositionTime = 0;  // nanosecond tick of the last open position applied
  TAssetDeferredZero m_DeferredZero{*this};
};

}  // namespace velmar
