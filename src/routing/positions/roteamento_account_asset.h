// The position of one asset and hedge id in one broker account or sub-account: the account flavour of the position
// asset. It takes in the server's open and daily positions and the executions of the account's orders, sends a zero
// or reverse request once the cancels before it are answered, keeps the brokerage of the day and of the open
// operations, chooses the reference asset whose quote prices it, and turns the position into money. Lives on the
// connector thread; the account position creates, owns and frees it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/market/market_session.h"
#include "routing/orders/order_list.h"
#include "routing/positions/account_asset_results.h"
#include "routing/positions/account_broker.h"
#include "routing/positions/asset_order_lists.h"
#include "routing/positions/asset_result_rules.h"
#include "routing/positions/asset_server_brokerage.h"
#include "routing/positions/position_account.h"
#include "routing/positions/position_holder.h"
#include "routing/positions/roteamento_account_oco_preview.h"
#include "routing/positions/roteamento_basic_asset.h"

namespace velmar {

class TCorretora;

class TRoteamentoAccountAsset final : public TRoteamentoBasicAsset {
 public:
  // Account is what the account or the sub-account of the position answers, and Broker what its broker answers; the
  // asset asks the routing manager through the position's services. The holders' names are not used.
  static std::unique_ptr<TRoteamentoAccountAsset> Create(IAccountBroker& Broker, IPositionAccount& Account,
                                                         TRoteamentoBasicPosition& Position,
                                                         const TPositionHolder& Holder, const TAssetIdentifier& AssetID,
                                                         std::int32_t nHedgeID);
  ~TRoteamentoAccountAsset() override;

  // Process-wide: account assets alive now.
  static std::int64_t LiveCount();

  // Results and brokerage.
  bool CalculateOpenResult(TPositionResult& Result, TPositionType ptPositionType, const TAssetIdentifier* pAssetIDRef,
                           const std::string& strConversionCoin) override;
  bool CalculateDailyResult(TPositionResult& Result, TCurrencyConvertResult& ccrRes, TPositionType ptPositionType,
                            const TAssetIdentifier* pAssetIDRef, const std::string& strConversionCoin,
                            const TWaitingPositionEvent& a_WaitingPosition) override;
  // Only dResult, dResultRS, dResultRSGross and dResultPt. A price of c_dNoPrice is not given.
  bool CalculateCustomOpenResult(TPositionResult& Result, TPositionType ptPositionType, std::int64_t nCustomQtd,
                                 double dCustomClose, bool bUnused, double dCustomAvgPrice);
  bool CalculateCustomDailyResult(TPositionResult& Result, TPositionType ptPositionType, std::int64_t nCustomQtd,
                                  std::int64_t nCustomQtdBuyToday, std::int64_t nCustomQtdSellToday,
                                  double dCustomBuyPrice, double dCustomSellPrice);
  std::string GetCurrencyCode();
  void CreateAssets() override;
  void GetAssetKey() override;
  double GetCurrentClose();
  double GetClose(TAsset* AssetAux, bool bConvert, const std::string& strConversionCoin) override;
  using TRoteamentoBasicAsset::GetClose;
  double BuyOfferPrice(TAsset* Asset, bool bConvert, const std::string& strConversionCoin);
  double SellOfferPrice(TAsset* Asset, bool bConvert, const std::string& strConversionCoin);
  TAccountDescription GetAccountDesc() const override;
  void RecalcBrokerage() override;
  void RecalcServerBrokerage() override;
  void AddPosition(const KrovanAccountPositionRec& Position) override;
  void UpdateOrder(TRoteamentoOrder& OrderObj, Currency curOldBrokerage, bool bUpdateFull) override;
  void UpdateCancelOrders(TRoteamentoOrder& OrderObj) override;
  void DateChanged() override;
  double AdjustValueCurrency(double dValue);
  bool GetActualValuePosition(double& dResult, double& dResultRS, TPositionType ptPositionType, std::int64_t nCustomQtd,
                              const std::string& strConversionCoin) override;
  bool GetStartValuePosition(double& dResult, double& dResultRS, TPositionType ptPositionType, std::int64_t nCustomQtd);
  bool GetActualValuePositionCustom(double& dResult, double& dResultRS, std::int64_t nCustomQtd,
                                    TPositionType ptPositionType, bool bAllowOpposite);
  bool GetStartValuePositionCustom(double& dResult, double& dResultRS, std::int64_t nCustomQtd,
                                   TPositionType ptPositionType);
  double GetLastClose() override;
  double GetLastClose(TAsset* AssetRef, const std::string& strConversionCoin);
  double GetOppositePrice(const TAssetIdentifier* pAssetIDRef, bool bUseBuyOffer, TPositionType ptPositionType,
                          bool bConvert, const std::string& strConversionCoin);
  bool GetDailyPercentegeResult(double& dResult, TPositionType ptPositionType, const std::string& strConversionCoin);
  bool GetOpenPercentegeResult(double& dResult, TPositionType ptPositionType, const std::string& strConversionCoin);
  bool UpdateDailyPosition(const AccountTotalPositionRec& PPosition);
  bool UpdateOpenPosition(const AccountOpenPositionRec& PPosition) override;
  bool GetBrokerIsVirtual() const override;
  std::string GetCurrencyOrigin() override;
  void OnAssetInfoChange(TCustomAsset* Sender) override;
  void OnAssetTinyBookChange(TAssetQuote* Sender) override;
  void OnAssetCotationChange(TAssetQuote* Sender, bool bForce) override;
  void OnAssetCurrencyConverterChange(TAsset* Sender, TDateTime dtDate) override;
  void RefreshOpenBrokerage() override;

  // What the orders left: today's trades, the brokerages, the open operations, the statistics and the zero request.
  void ClearOrders(bool bClearTrades);

  // Reference asset and the financial result.
  void TryGetAssetReference(std::string& strSource, const TAssetIdentifier* pAssetID, std::uint8_t nExchange,
                            bool bSubscribe);
  TAsset* GetAssetRef(const TAssetIdentifier* pAssetIDRef, TPositionType ptPositionType);
  void UpdateFinancialResult();
  // The account of the position, whose description and results the asset gives: its sub-account when it has one.
  IPositionAccount* ResultAccount() const;
  void QueueFinancialResultUpdate();

  // Accessors.
  std::string Titular() const;
  std::string SubTitular() const;
  TUserType UserType() const;
  bool IsContractBased() const;

  // The server's brokerage beside the computed one.
  TAssetServerBrokerage& ServerBrokerage() { return m_ServerBrokerage; }
  // The trades of earlier days.
  TAssetOrderLists& OrderLists() { return m_OrderLists; }
  const TAssetOrderLists& OrderLists() const { return m_OrderLists; }

  // The rules behind the results: a view on the asset, built on use.
  TAssetResultRules ResultRules() { return TAssetResultRules(*this); }
  // The prices and results: a view on the asset, built on use.
  TAccountAssetResults AccountResults() { return TAccountAssetResults(*this, m_DailyLog); }

  // Properties.
  TCorretora& Corretora() const { return m_Broker.Corretora(); }
  // What the account answers: the account itself, or a sub-account's master; and the sub-account, null for the
  // account's own position.
  IPositionAccount& Account() const { return m_Account; }
  IPositionAccount* SubAccount() const { return m_SubAccount; }
  std::int32_t CorretoraID() const { return m_nCorretoraID; }
  const std::string& AccountID() const { return m_strAccount; }
  const std::string& SubAccountID() const { return m_strSubAccount; }
  // OCO previews: the exits previewed for an OCO request on this position; null while none is pending.
  const std::vector<TOCOPreviewInfo>* LstPendingOCO() const { return m_AccountOCOPreview->LstOCOPreview(); }
  void ClearPendingOCO() { m_AccountOCOPreview->ClearPendingOCOList(); }
  TRoteamentoAccountOCOPreview& AccountOCOPreview() const { return *m_AccountOCOPreview; }

 private:
  TRoteamentoAccountAsset(IAccountBroker& Broker, IPositionAccount& Account, TRoteamentoBasicPosition& Position,
                          const std::string& strAccount, const std::string& strSubAccount,
                          const TAssetIdentifier& AssetID, std::int32_t nHedgeID);
  // The steps of creation that follow the base's.
  void AfterCreate();

  bool HasAnyPosition() const;
  void SendPendingRequest();

  // Position intake, results and brokerage.
  void LogOpenPosition(const AccountOpenPositionRec& PPosition, bool bChanged) const;
  void ReferenceCommonForward();
  void ForgetInvalidReference();

  IAccountBroker& m_Broker;                  // not owned
  IPositionAccount& m_Account;               // not owned; what a sub-account's master account answers
  IPositionAccount* m_SubAccount = nullptr;  // not owned; null for the account's own position
  std::int32_t m_nCorretoraID = -1;
  TFeedType m_ftFeedID = TFeedType::ftUnknown;
  std::string m_strAccount;
  std::string m_strSubAccount;                                  // empty for an account position
  bool m_bFindAssetRef = true;                                  // the reference is to be chosen again
  std::unique_ptr<std::vector<std::string>> m_lstInvalidAsset;  // made on first use
  double m_dLastConversion = 1.0;                               // the rate that last valued a flat crypto position
  bool m_bHasSendUpdate = false;                                // a financial-result update is queued
  bool m_bRefreshedWithTiny = false;
  bool m_bFirstAssetCotation = true;
  bool m_bChangedPositionQtdOpen = false;
  bool m_bHasDayTrade = false;  // the broker offers day trade on the asset's exchange
  TAssetServerBrokerage m_ServerBrokerage{*this};
  TAssetOrderLists m_OrderLists{*this};
  std::unique_ptr<TRoteamentoAccountOCOPreview> m_AccountOCOPreview =
      std::make_unique<TRoteamentoAccountOCOPreview>(Services());
};

}  // namespace velmar
