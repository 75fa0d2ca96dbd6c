// The small questions that other parts ask of the routing manager that owns this concern, and the settings and lists
// that it keeps for them: account descriptions found by account, sub-account or wallet id, the default strategy, the
// open quantity of an asset, the security lists of crypto exchanges and a registry write. Connector thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"

namespace velmar {

class IRequestSender;
class TBaseDataLoader;
class TRoteamentoManager;

class TRoutingQueries {
 public:
  // DataLoader: where the start-up publishes the data loader; the crypto security lists fill its synthetic assets.
  TRoutingQueries(TRoteamentoManager& Manager, const std::atomic<TBaseDataLoader*>& DataLoader)
      : m_Manager(Manager), m_DataLoader(DataLoader) {}
  TRoutingQueries(const TRoutingQueries&) = delete;
  TRoutingQueries& operator=(const TRoutingQueries&) = delete;

  // The empty description when no broker has such an account or sub-account, else the first broker's; when no wallet
  // has the id, else that wallet's.
  TAccountDescription TryGetAccDescByAccountID(const std::string& a_AccountID) const;
  TAccountDescription TryGetAccDescBySubAccountID(const std::string& a_AccountID,
                                                  const std::string& a_SubAccountID) const;
  TAccountDescription TryGetAccDescByWalletID(std::int64_t a_WalletID) const;
  bool IsAccountUsed(const TAccountDescription& Desc) const;
  // Swallows every failure: a setting that cannot be written is simply not kept.
  static void WriteRegistryBool(const std::string& Name, bool Value, const std::string& Section);
  // The synthetic assets of a crypto exchange come with its security list.
  void SubscribeCriptoSecurityList(std::uint8_t nExchange);
  // The display currency changes no value that the library shows.
  void ChangeCurrency(const std::string& strCurrency);
  // "<the application's key>Roteamento\".
  static std::string GetRoteamentoPath();
  // 0, or 1002 when some broker offers the day-trade strategy and the asked one is not met first.
  std::int32_t GetDefaultStrategyType(std::int32_t nBrokerID) const;
  // No auction warning stops an order here.
  static bool AuctionWarn(const TAssetIdentifier& AssetID, bool bPlural);
  // The open quantity of the asset on that side in the described account's orders; 0 without the account.
  double GetAssetOrderNumber(const TAssetIdentifier& AssetID, const TAccountDescription& AccDesc,
                             std::uint8_t Side) const;
  bool IsAddOCOWithoutConfirmation() const;
  // A request went out for the sender; nothing here waits to hear of it.
  void OrderSentToSender(const IRequestSender* Sender, const std::string& strClOrdID, std::int64_t nVelmarID) const;
  // The usage statistic and error line of a back-office answer whose account is missing.
  void ReportBackOfficeAccountMissing(std::string_view strStatistic, const std::string& strErrorLine) const;

  // Questions about the user's brokers and the assets that positions and orders refer to.
  bool HasAnyChallengeAcc() const;
  bool UpdateHasOfficeOrManagerAccount();
  bool IsAssetNotExpired(const TAssetIdentifier& AssetID) const;

 private:
  TRoteamentoManager& m_Manager;
  const std::atomic<TBaseDataLoader*>& m_DataLoader;
  std::unordered_set<TAccountDescription, TAccountDescComparer, TAccountDescComparer> m_dctUsedAccDesc;
};

}  // namespace velmar
