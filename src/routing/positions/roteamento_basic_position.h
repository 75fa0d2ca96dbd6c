// The position of one holder of assets, an account, a sub-account or a wallet: its per-asset positions, the day's
// trade statistics that the risk rules read, and the holder's risk rules, local and as the server holds them. Lives on
// the connector thread; the order admission also reads it on the order-entry thread, under the order-entry lock. The
// holder owns its position, and the position owns its assets.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/list_map.h"
#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/position_enums.h"
#include "model/routing/position_records.h"
#include "model/routing/risk_rules.h"
#include "platform/date_time.h"
#include "routing/positions/position_admission.h"
#include "routing/positions/position_risk_rules.h"
#include "routing/positions/position_server_risk.h"
#include "routing/positions/waiting_position.h"

namespace velmar {

class IPositionServices;
class IResultDisplaySettings;
class TBaseDataLoader;
class TRotConfigManager;
class TRoteamentoBasicAsset;
class TRoteamentoOrder;
enum class TResultKind : std::uint8_t;

// Reason codes of a refusal by the risk rules (IndexBlockedBy); 10 to 15 name the proximity warnings.
namespace risk_reason {
constexpr std::int32_t None = -1;
constexpr std::int32_t Default = 0;
constexpr std::int32_t Loss = 1;
constexpr std::int32_t Gain = 2;
constexpr std::int32_t DrawDown = 3;
constexpr std::int32_t ConsecutiveLosses = 4;
constexpr std::int32_t OperationLimit = 5;
constexpr std::int32_t Time = 6;
constexpr std::int32_t Price = 7;
constexpr std::int32_t Qty = 8;
constexpr std::int32_t Pos = 9;
constexpr std::int32_t WarnTime = 10;
constexpr std::int32_t WarnLoss = 11;
constexpr std::int32_t WarnGain = 12;
constexpr std::int32_t WarnDrawDown = 13;
constexpr std::int32_t WarnConsecutiveLosses = 14;
constexpr std::int32_t WarnOperationLimit = 15;
}  // namespace risk_reason

class TRoteamentoBasicPosition {
 public:
  using TAssetMap = TListMap<TAssetHedgeIdentifier, std::unique_ptr<TRoteamentoBasicAsset>>;

  // Services are what the account or wallet manager that owns the position hands it from the routing manager; they
  // outlive the position, and their settings are those the position reads.
  explicit TRoteamentoBasicPosition(IPositionServices& Services);
  virtual ~TRoteamentoBasicPosition();
  TRoteamentoBasicPosition(const TRoteamentoBasicPosition&) = delete;
  TRoteamentoBasicPosition& operator=(const TRoteamentoBasicPosition&) = delete;

  // The slots, in their order. The result outputs: dResult in the asset's own terms, dResultRS in money after
  // conversion, dResultRSGross in money before brokerage; the extra result of an asset goes to exactly one of
  // dResultPt, dResultPip and dResultPerc by the kind of asset.
  IPositionServices& Services() const { return m_Services; }
  // The routing settings; may be null.
  TRotConfigManager* Settings() const { return m_Settings; }
  const IResultDisplaySettings* ResultDisplay() const;
  // The data loader of the routing manager; null while there is none.
  TBaseDataLoader* DataLoader() const { return m_DataLoader.load(); }
  virtual bool GetBrokerIsTest() const;
  virtual TAccountDescription GetAccDesc() const;
  // The wallet of GetAccDesc, without the rest of the description: 0 but for a wallet.
  virtual std::int64_t WalletID() const { return 0; }
  virtual bool HasDayTrade(std::uint8_t a_Exchange) const;
  virtual bool IsDayTrade() const;
  virtual TDateTime GetLastOrderTraded() const;
  virtual bool CanZeroPosition(const TAssetIdentifier& AssetID, std::int32_t nHedgeID, std::string& strMessage,
                               TPositionType ptPositionType);
  virtual void AddZeroPositionOrder(TRoteamentoOrder* Order);
  virtual void DateChanged();
  // Null when the position holds no such asset. The asset stays the position's.
  virtual TRoteamentoBasicAsset* GetBasicAsset(const TAssetIdentifier& AssetID, std::int32_t nHedgeID) const;
  virtual bool GetCustodyValue(double& dResult, double& dResultRS);
  virtual bool GetCustodyResult(double& dResult, double& dResultRS, double& dResultPt, double& dResultPerc,
                                double& dResultPip);
  virtual bool GetCustodyResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS, double& dResultPt);
  virtual bool GetOpenResult(double& dResult, double& dResultRS, double& dResultRSGross, double& dResultPt,
                             double& dResultPerc, double& dResultPip);
  virtual bool GetOpenResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS,
                             double& dResultRSGross, double& dResultPt);
  virtual bool GetOpenResult(const TAssetIdentifier& a_AssetID, double& dResult, double& dResultRS,
                             double& dResultRSGross, double& dResultPt, double& dResultPerc, double& dResultPip);
  virtual bool GetDailyResult(double& dResult, double& dResultRS, double& dResultRSGross, double& dResultPt,
                              double& dResultPerc, double& dResultPip);
  virtual bool GetDailyResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS,
                              double& dResultRSGross, double& dResultPt);
  virtual bool GetDailyResult(const TAssetIdentifier& a_AssetID, double& dResult, double& dResultRS,
                              double& dResultRSGross, double& dResultPt, double& dResultPerc, double& dResultPip);
  // The day's result in the risk currency of the rules. a_WaitingPosition, when given, is called once a result that
  // waits for a currency rate becomes available.
  virtual bool GetDailyRiskResult(const TWaitingPositionEvent& a_WaitingPosition, double& dResult, double& dResultRS,
                                  double& dResultPt, double& dResultPerc, double& dResultPip,
                                  TPositionType ptPositionType);
  // True when a cleared asset held an open position.
  virtual bool ClearAccountPositions(TKrovanResultType ResultType) = 0;
  virtual TRotResultType UpdateDailyPosition(const AccountTotalPositionRec& PPosition);
  virtual TRotResultType UpdateOpenPosition(const AccountOpenPositionRec& PPosition);
  virtual void RefreshRiskConfig();
  virtual void CalculateTickerPosition();
  // The path of the holder's risk key: the one the rules are read from when a_bFromLoad is set, else the one
  // everything is written to.
  virtual std::string GetPathControlRisk(bool a_bFromLoad) const;
  virtual TDateTime GetLimitMarketTime() const;
  // The refusal text of a reason code; any other code leaves strText as it was.
  virtual void GetStringBlockedBy(std::int32_t nIndex, std::string& strText) const;

  // Assets.
  void ClearData();
  void DeleteOrder(TRoteamentoOrder* Order, bool bRemoveZeroOrder);
  void VerifyHasAnyOpenPosition();
  std::size_t AssetCount() const { return m_dctAssets.Count(); }
  auto AssetKeys() const { return m_dctAssets.Keys(); }
  auto AssetValues() const { return m_dctAssets.Values(); }
  TAssetMap& Assets() { return m_dctAssets; }

  // What the server reported.
  TDateTime LastCheck() const { return m_dtLastCheck; }
  TDateTime LastChange() const { return m_dtLastChange; }
  const std::vector<KrovanAccountPositionRec>& PositionList() const { return m_lstPosition; }
  bool HasAnyOpenPosition() const { return m_bHasAnyOpenPosition; }
  TAccountDescription AccDesc() const { return GetAccDesc(); }
  TAccountDescription AccountDesc() const { return GetAccDesc(); }
  bool BrokerIsTest() const { return GetBrokerIsTest(); }

  // Trade statistics of the day.
  std::int32_t ConsecutiveGain() const { return m_nCurrentConsecutiveGain; }
  std::int32_t ConsecutiveLoss() const { return m_nCurrentConsecutiveLoss; }
  std::int32_t TotalNumberTrades() const { return m_nTotalNumberTrades; }
  double MaxTotal() const { return m_dMaxTotal; }
  bool MaxTotalIsValid() const { return m_bMaxTotalIsValid; }
  const std::unordered_map<std::string, double>& TickerPosition() const { return m_dctTickerPosition; }
  bool UseTickerPosition() const { return m_bUseTickerPosition; }
  void SetUseTickerPosition(bool Value) { m_bUseTickerPosition = Value; }
  bool NeedUpdate() const { return m_bNeedUpdate; }

  // Risk rules and their storage, the edit lock that a reached limit starts and the proximity warnings.
  TPositionRiskRules& RiskRules() { return m_RiskRules; }
  const TControlRisk& ControlRisk() const { return m_RiskRules.ControlRisk(); }

  // Order admission by the risk rules.
  TPositionAdmission& Admission() { return m_Admission; }
  // The texts of a refusal, whether any rule is on, and the day's highest risk result that the drawdown is measured
  // from.
  static bool IsValidIndexBlockedBy(std::int32_t nIndex);
  static std::string GetRiskCurrencyViewString(const std::string& a_strRiskCurrency);
  std::string GetFormattedStringBlockedBy(std::int32_t nBlockedBy, double dBlockedValue) const;
  bool HasSomethingEnableInRisk() const;
  void UpdateMaxPositionValue();
  void UpdateMaxPositionValueCallBack(TRoteamentoBasicAsset* Sender);

  // Server risk control.
  TPositionServerRisk& ServerRisk() { return m_ServerRisk; }

 protected:
  // The key under which the map keeps an asset: the fractional-lot market under its whole-lot ticker, a spot crypto
  // asset under its coin.
  TAssetIdentifier MapBasicAssetID(const TAssetIdentifier& AssetID) const;

  // The sums by which an account and a wallet answer for all their assets: each asset is asked its custody, open or
  // daily result in rmAuto, and with bVisibleOnly an asset that is not shown is passed over. False, with every output
  // 0, when no asset answered.
  bool SumAssetResults(TResultKind Kind, bool bVisibleOnly, double& dResult, double& dResultRS, double& dResultRSGross,
                       double& dResultPt, double& dResultPerc, double& dResultPip) const;
  // The money value of the whole custody, points-result assets left out; false when no asset had one.
  bool SumCustodyValues(double& dResult, double& dResultRS) const;

  IPositionServices& m_Services;                      // not owned
  const std::atomic<TBaseDataLoader*>& m_DataLoader;  // where the data loader is published
  TRotConfigManager* const m_Settings;                // not owned

  // Assets.
  TAssetMap m_dctAssets;
  TDateTime m_dtLastCheck = 0;
  TDateTime m_dtLastChange = 0;
  std::vector<KrovanAccountPositionRec> m_lstPosition;

  // Trade statistics of the day.
  double m_dMaxTotal = 0;  // highest daily risk result, in the risk currency
  bool m_bMaxTotalIsValid = true;
  std::int32_t m_nCurrentConsecutiveGain = 0;
  std::int32_t m_nCurrentConsecutiveLoss = 0;
  std::int32_t m_nTotalNumberTrades = 0;
  std::unordered_map<std::string, double> m_dctTickerPosition;  // current position value by ticker
  bool m_bUseTickerPosition = false;
  bool m_bNeedUpdate = false;

  // Risk rules.
  TPositionRiskRules m_RiskRules{*this};
  bool m_bHasAnyOpenPosition = false;
  TPositionServerRisk m_ServerRisk{*this};
  TPositionAdmission m_Admission{*this};
};

}  // namespace velmar
