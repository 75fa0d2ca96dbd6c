// One wallet of the user: a named slice of a broker account, or a copy-trading slot without one, with its own
// definition (owner, kind, limits, margins, allowed assets, copy rules, signal links) and its own positions, one
// wallet asset per asset. Lives on the connector thread, beside the wallet manager that creates, owns and frees it;
// the wallet owns its assets.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/market/asset_types.h"
#include "model/market/security_types.h"
#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/history_records.h"
#include "model/routing/performance_records.h"
#include "model/routing/position_enums.h"
#include "model/routing/position_records.h"
#include "model/routing/wallet_enums.h"
#include "model/routing/wallet_records.h"
#include "platform/date_time.h"
#include "routing/positions/allowed_markets_holder.h"
#include "routing/positions/roteamento_basic_position.h"
#include "routing/positions/wallet_allowed_assets.h"
#include "routing/positions/wallet_automation.h"
#include "routing/positions/wallet_copy_fields.h"
#include "routing/positions/wallet_copy_settings.h"
#include "routing/positions/wallet_links.h"
#include "routing/positions/wallet_manager_flags.h"
#include "routing/positions/wallet_position_summary.h"
#include "routing/positions/wallet_reports.h"

namespace velmar {

class IPositionServices;
class IWalletServices;
class TByteWriter;
class TRoteamentoOrder;
class TRoteamentoWalletAsset;

// The kinds of wallet that the rules below single out.
// Their strategies or signals are the source of copies: such a wallet is always created stopped.
bool IsSignalSourceWalletType(TWalletType Type);
// Their copy fields come only with records marked as copies.
bool IsCopyWalletType(TWalletType Type);
// Multi-account management: a master and its follower accounts.
bool IsMAMWalletType(TWalletType Type);

class TWalletPosition final : public TRoteamentoBasicPosition, public TAllowedMarketsHolder {
 public:
  // Definition.
  // The record's status is evaluated in place: a signal source that says running is created stopped, and the record
  // then says so too. bFromServer is false for a wallet read back from the wallet file. Both services are those of
  // the wallet manager that owns the wallet.
  TWalletPosition(IPositionServices& Services, IWalletServices& WalletServices, TNewWallet& PWallet, bool bFromServer);
  ~TWalletPosition() override;
  // What the wallet asks of its wallet manager beyond the position's services.
  IWalletServices& WalletServices() const { return m_WalletServices; }

  // Applies a later record; wutUpdatedLight when it left the wallet's identity as it was.
  TWalletUpdateType Update(const TNewWallet& PWallet, bool bCopy, bool bFromFull);
  // A record of a full wallet list. The first one after a creation from the file has its status evaluated in place.
  void UpdateFromFull(TNewWallet& PWallet, bool bCopy);
  bool IsWalletUpdateLight(const TNewWallet& PWallet) const;
  void EvaluateInitialStatus(TStrategyRunState& Status) const;
  void ServerUpdateWalletStatus(TStrategyRunState Status);

  // The asset map: one wallet asset per position asset id, under hedge id 0.
  // Made on first use; null for an asset without a descriptor. The asset stays the wallet's.
  TRoteamentoWalletAsset* GetAsset(const TAssetIdentifier& AssetID);
  // The asset that holds the position of an asset; never made. Null when there is none.
  TRoteamentoWalletAsset* GetPositionAsset(const TAssetIdentifier& AssetID) const;
  bool AssetRemoved(const TAssetIdentifier& RemovedAssetID);
  void AddTradesHistory(const PositionTradeRec& PTrade);
  void RestoreTradesByAccID(const std::string& strAccountID);
  void ClearHistoryTradesAll();
  // curOldBrokerage is the order's brokerage before the report, in money.
  void UpdateOrder(TRoteamentoOrder& Order, bool bUpdateFull, double curOldBrokerage);
  void ClearZeroOrders(bool bPasswordError);

  // Descriptions.
  std::string GetGroupID() const;
  bool GetIsMAMWallet() const { return IsMAMWalletType(m_wtWalletType); }
  std::string GetWalletName() const;
  std::string GetWalletNamePretty() const;
  bool GetFollowing() const { return m_wtWalletType == TWalletType::wtSignalFollower; }

  // Slots of the position base.
  bool GetBrokerIsTest() const override;
  TAccountDescription GetAccDesc() const override;
  bool HasDayTrade(std::uint8_t a_Exchange) const override;
  bool IsDayTrade() const override;
  TDateTime GetLastOrderTraded() const override;
  bool CanZeroPosition(const TAssetIdentifier& AssetID, std::int32_t nHedgeID, std::string& strMessage,
                       TPositionType ptPositionType) override;
  void AddZeroPositionOrder(TRoteamentoOrder* Order) override;
  void DateChanged() override;
  bool GetCustodyValue(double& dResult, double& dResultRS) override;
  bool GetCustodyResult(double& dResult, double& dResultRS, double& dResultPt, double& dResultPerc,
                        double& dResultPip) override;
  bool GetCustodyResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS,
                        double& dResultPt) override;
  bool GetOpenResult(double& dResult, double& dResultRS, double& dResultRSGross, double& dResultPt, double& dResultPerc,
                     double& dResultPip) override;
  bool GetOpenResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS, double& dResultRSGross,
                     double& dResultPt) override;
  bool GetOpenResult(const TAssetIdentifier& a_AssetID, double& dResult, double& dResultRS, double& dResultRSGross,
                     double& dResultPt, double& dResultPerc, double& dResultPip) override;
  bool GetDailyResult(double& dResult, double& dResultRS, double& dResultRSGross, double& dResultPt,
                      double& dResultPerc, double& dResultPip) override;
  bool GetDailyResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS, double& dResultRSGross,
                      double& dResultPt) override;
  bool GetDailyResult(const TAssetIdentifier& a_AssetID, double& dResult, double& dResultRS, double& dResultRSGross,
                      double& dResultPt, double& dResultPerc, double& dResultPip) override;
  bool ClearAccountPositions(TKrovanResultType ResultType) override;
  // rrSucess when the asset applied the record, rrFail otherwise.
  TRotResultType UpdateDailyPosition(const AccountTotalPositionRec& PPosition) override;
  TRotResultType UpdateOpenPosition(const AccountOpenPositionRec& PPosition) override;
  void RefreshRiskConfig() override;
  void CalculateTickerPosition() override;
  std::string GetPathControlRisk(bool bFromLoad) const override;
  TDateTime GetLimitMarketTime() const override;

  // Performance reports.
  TWalletReports& Reports() { return m_Reports; }
  const TWalletReports& Reports() const { return m_Reports; }
  void RefreshBrokerage();

  // Position summary per ticker, as the copy-trading service sends it.
  TWalletPositionSummary& PositionSummary() { return m_PositionSummary; }
  const TWalletPositionSummary& PositionSummary() const { return m_PositionSummary; }

  // The wallet's record in the wallet file.
  void SaveToFile(TByteWriter& Writer) const;

  // Properties.
  std::int64_t WalletID() const override { return m_nWalletID; }
  const std::string& WalletName() const { return m_strWalletName; }
  void SetWalletName(std::string Value) { m_strWalletName = std::move(Value); }
  const std::string& StrategyName() const { return m_strStrategyName; }
  TWalletType WalletType() const { return m_wtWalletType; }
  std::int64_t UserID() const { return m_nUserID; }
  TStrategyRunState Status() const { return m_wsStatus; }
  bool PrivateWallet() const { return m_bPrivateWallet; }
  std::int32_t BrokerID() const { return m_nCorretora; }
  const std::string& Account() const { return m_strAccount; }
  const std::string& SubAccount() const { return m_strSubAccount; }
  // The automated strategy the wallet runs: its asset, interval and offset.
  TWalletAutomation& Automation() { return m_Automation; }
  const TWalletAutomation& Automation() const { return m_Automation; }
  const std::string& Titular() const { return m_strTitular; }
  // What the wallet copies, or offers to those who copy it: instance, signal wallet, copy status and the offer.
  TWalletCopyFields& CopyFields() { return m_CopyFields; }
  const TWalletCopyFields& CopyFields() const { return m_CopyFields; }
  // What the wallet manager keeps on the wallet as it lists and updates it.
  TWalletManagerFlags& Flags() { return m_Flags; }
  const TWalletManagerFlags& Flags() const { return m_Flags; }
  // The accounts and the copy-trading instance the wallet is linked to, described.
  const TWalletLinks& Links() const { return m_Links; }
  // How the wallet copies: its limits, margins, hours, multiplier, order strategies and spread.
  TWalletCopySettings& CopySettings() { return m_CopySettings; }
  const TWalletCopySettings& CopySettings() const { return m_CopySettings; }
  // What the definition allows the wallet to trade: the assets per class, the brokers and the asset groups.
  const TWalletAllowedAssets& AllowedAssets() const { return m_AllowedAssets; }

 private:
  IWalletServices& m_WalletServices;  // not owned
  // The key under which the map keeps an asset: its whole-lot ticker, then the id that carries a crypto balance.
  TAssetIdentifier NormalizeAssetID(const TAssetIdentifier& AssetID) const;
  TRoteamentoWalletAsset* FindAsset(const TAssetIdentifier& AssetID) const;
  // By index, so that a visited asset may make the wallet add another one.
  void WalkAssets(const std::function<void(TRoteamentoWalletAsset&)>& visit) const;
  void TakeIdentity(const TNewWallet& PWallet);
  void TakeCopyFields(const TNewWallet& PWallet);
  void ResetCopyFields();
  void LogDefinition(const char* strPrefix, bool bFull) const;

  // Identity.
  std::int64_t m_nWalletID = -1;
  std::string m_strWalletName;
  std::string m_strStrategyName;
  TWalletType m_wtWalletType = TWalletType::wtCreatedByUser;
  std::int64_t m_nUserID = -1;
  TStrategyRunState m_wsStatus = TStrategyRunState::wsNone;
  std::int32_t m_nCorretora = -1;  // -1 without a broker account
  std::string m_strAccount;
  std::string m_strSubAccount;
  bool m_bPrivateWallet = false;

  TWalletAllowedAssets m_AllowedAssets{*this};

  std::string m_strTitular;  // shown for multi-account wallets

  TWalletAutomation m_Automation;

  TWalletManagerFlags m_Flags;
  TWalletReports m_Reports{*this};
  TWalletCopyFields m_CopyFields;
  TWalletCopySettings m_CopySettings;
  TWalletLinks m_Links{*this};
  TWalletPositionSummary m_PositionSummary{*this};
};

}  // namespace velmar
