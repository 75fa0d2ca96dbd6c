// The accounts of the local broker for developers, with positions entered by hand, kept in the user's settings under
// "VirtualPosition\": one key per account, and below it one per ticker. They never reach a server; their positions
// enter the same queues as the server's.
#include "routing/manager/routing_mocked_accounts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "core/globals.h"
#include "core/process_formats.h"
#include "core/registry_keys.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "loaders/currency_converter.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/common/routing_texts.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/wallet_utils.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

constexpr auto c_stMockedAccount = TVelmarStatisticType::stVirtualPosition;
// The check in AddMockedAccount is a strict "less than", so the twentieth account is still
// accepted and the twenty-first refused.
constexpr std::size_t c_nMaxMockedAccounts = 20;
// The exchange of a stored account that names none.
constexpr std::uint8_t c_nDefaultMockedExchange = 81;

TRegistryKey MockedRoot() { return TRegistryKey(ProgramRegistryKey()).SubKey("VirtualPosition"); }

// Ids and tickers are the user's text, so they are escaped before they name a key; the values keep them as typed.
TRegistryKey MockedAccountKey(const std::string& strAccountID) {
  return MockedRoot().SubKey(EscapeFileName(strAccountID));
}

// The fallback stands in for a missing value only; a value that is stored but empty comes back
// empty.
std::string ReadText(const TRegistryKey& key, std::string_view name, std::string_view fallback) {
  const std::optional<std::string> value = key.ReadString(name);
  return value ? *value : std::string(fallback);
}

// The id is written as a value too, because the key's name is the escaped form; loading reads the
// id from the value and never from the name.
void WriteMockedAccount(const TRoteamentoAccount& account) {
  const TRegistryKey key = MockedAccountKey(account.AccountID());
  key.WriteString("strAccountID", account.AccountID());
  key.WriteString("strTitular", account.NomeTitular());
  key.WriteString("strExchange", BolsaToStr(account.Display().ExchangeReference()));
}

// Quantities are integers; the user's thousand separator may stand between their digits.
std::int64_t StoredQuantity(std::string text) {
  // With "." as separator, "1.500" becomes "1500" and gives 1500. When the settings have no
  // separator nothing is stripped, and text that is not an integer counts as 0.
  if (const char separator = FormatSettings().ThousandSeparator; separator != '\0') std::erase(text, separator);
  return TryStrToInt64(text).value_or(0);
}

// Prices and dates are numbers in the Brazilian format; every "." is a thousand separator there.
std::optional<double> StoredNumber(std::string text) {
  // "1.234,50" becomes "1234,50" and reads as 1234.5. Unreadable text gives no value, so that each
  // caller can choose its own fallback.
  std::erase(text, '.');
  return TryStrToFloat(text, PtBRFormatSettings());
}

}  // namespace

// The local broker of simulated accounts, for developers.
void TRoutingMockedAccounts::CreateMockedCorretora() {
  if (!IsDeveloperMode()) return;
  // The broker has to exist before the accounts are loaded, as LoadMockedAccounts and
  // AddMockedAccount only look it up and give up without it.
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(TCorretora::c_nMockedBrokerID);
  if (!broker) return;
  broker->SetNome(RotText("Virtual"));
  broker->Definition().SetAuthenticatePasswd(false);
  LoadMockedAccounts();
}

// Returns false when the local broker is missing or the account is refused by the checks below;
// otherwise the answer is that of the broker's account list.
bool TRoutingMockedAccounts::AddMockedAccount(const std::string& strName, std::string& strAccountID,
                                              std::uint8_t nExchange, bool bSave) {
  TCorretora* broker = m_Manager.Brokers().FindBroker(TCorretora::c_nMockedBrokerID);
  if (!broker) return false;
  const std::string upperName = AnsiUpperCase(strName);
  // Holder names are compared without regard to case, so "Ana" is refused while an account of
  // "ANA" exists.
  const bool bNameInUse = std::ranges::any_of(broker->Accounts().AccountItems().Values(), [&](const auto& account) {
    return AnsiUpperCase(account->NomeTitular()) == upperName;
  });
  const bool bCanAdd = broker->Accounts().AccountItems().Count() < c_nMaxMockedAccounts &&
                       IsValidMockedAccountName(strName) && !bNameInUse;
  bool result = false;
  if (bCanAdd) {
    // Written into the caller's string, which is how the caller learns the number that was chosen.
    if (strAccountID.empty()) strAccountID = GetFreeAccountNumber(*broker);
    AccountDesc desc;
    desc.strContaID = strAccountID;
    desc.strTitular = strName;
    desc.utUserType = TUserType::utOwner;
    desc.bValid = true;
    result = broker->Accounts().AddMockedAccount(desc, nExchange);
    // Loading passes false, since the values have just been read from the same keys.
    if (bSave) {
      if (const auto* account = broker->Accounts().AccountItems().Find(strAccountID)) WriteMockedAccount(**account);
      SendStatistic(c_stMockedAccount, "AddMockedAccount");
    }
  }
  AppendLogRoteamento("TRoteamentoManager.AddMockedAccount : strAccountID= {} strName= {} nExchange= {} bCanAdd= {}",
                      strAccountID, strName, BolsaToStr(nExchange), BoolToLogText(bCanAdd));
  return result;
}

// Empties the broker's accounts first and then fills them from the settings, so a repeated load
// does not pile up on the earlier one.
void TRoutingMockedAccounts::LoadMockedAccounts() {
  TCorretora* broker = m_Manager.Brokers().FindBroker(TCorretora::c_nMockedBrokerID);
  if (!broker) return;
  for (const auto& account : broker->Accounts().AccountItems().Values()) {
    if (const TRoteamentoAccountPosition* position = account->Position()) {
      // Removing changes the position's assets, so the identifiers are taken first.
      std::vector<TAssetIdentifier> assets;
      for (const TAssetHedgeIdentifier& key : position->AssetKeys()) assets.push_back(key.AssetID);
      for (const TAssetIdentifier& asset : assets) account->Positions().RemoveMockedPosition(asset);
    }
    // Listeners are told while the account is still in the broker's list, so the pointer they get
    // is valid during the call; CleanAccountList comes only after the loop.
    m_Manager.Subscribers().BackOffice().NotifyAccountInfoChange(broker, account.get());
  }
  broker->Accounts().CleanAccountList(nullptr);
  const TRegistryKey root = MockedRoot();
  std::size_t nAccounts = 0;
  if (root.Exists()) {
    const std::vector<std::string> names = root.SubKeyNames();
    // Counts the stored keys, so the logged number includes entries that are skipped below.
    nAccounts = names.size();
    for (const std::string& name : names) {
      const TRegistryKey key = root.SubKey(name);
      std::string strAccountID = ReadText(key, "strAccountID", "");
      const std::string strTitular = ReadText(key, "strTitular", "");
      // The default goes through BolsaToStr so that a missing exchange and a stored one take the
      // same way back through StrToBolsa.
      const std::uint8_t nExchange = StrToBolsa(ReadText(key, "strExchange", BolsaToStr(c_nDefaultMockedExchange)));
      // An empty id must not reach AddMockedAccount, which would take it as a request for a free
      // number and create an account that the settings do not hold.
      if (strAccountID.empty() || strTitular.empty()) continue;
      AddMockedAccount(strTitular, strAccountID, nExchange, false);
      // Runs after the account has been added, since the positions refer to it by its id.
      LoadMockedPositions(strAccountID);
    }
  }
  AppendLogRoteamento("TRoteamentoManager.LoadMockedAccounts : nAccounts :{}", nAccounts);
}

void TRoutingMockedAccounts::LoadMockedPositions(const std::string& strAccountID) {
  try {
    const TRegistryKey account = MockedAccountKey(strAccountID);
    if (!account.Exists()) return;
    const std::vector<std::string> names = account.SubKeyNames();
    TBaseDataLoader* loader = m_Manager.DataLoader();
    for (const std::string& name : names) {
      const TRegistryKey key = account.SubKey(name);
      // The ticker is taken from its value, as the key's name holds the escaped form.
      const TAssetIdentifier assetID{ReadText(key, "StrTicker", ""), StrToBolsa(ReadText(key, "Bolsa", "")),
                                     TFeedType::ftDefault};
      const std::int64_t nQtd = StoredQuantity(ReadText(key, "Qtd", "0"));
      const double dPrice = StoredNumber(ReadText(key, "Price", "0")).value_or(0);
      // The two fallbacks differ: a missing date is read as "0" and gives day zero, while text
      // that is no number gives the current time.
      const TDateTime dtDate = StoredNumber(ReadText(key, "date", "0")).value_or(Now());
      const TAsset* asset =
          loader ? loader->GetAsset(assetID,
                                    {.bCreateAsset = true, .strFromClass = "TRoteamentoManager.LoadMockedPositions"})
                 : nullptr;
      // Whatever side they were saved with, stored positions come back bought.
      if (asset) AddMockedPosition(strAccountID, asset->AssetID(), nQtd, 1, dPrice, dtDate, false);
    }
    AppendLogRoteamento("TRoteamentoManager.AddMockedPosition : strAccountID :{} nTickers={}", strAccountID,
                        names.size());
  } catch (...) {
    // A damaged account ends its own loading only.
  }
}

// Describes one position by two records, open and daily, and hands both to the intake. With bSave
// it also stores the position, provided that the account exists. Without a loader or an asset
// nothing is done at all.
void TRoutingMockedAccounts::AddMockedPosition(const std::string& strAccountID, const TAssetIdentifier& AssetID,
                                               std::int64_t nQtd, std::uint8_t nSide, double dPrice, TDateTime dtDate,
                                               bool bSave) {
  TBaseDataLoader* loader = m_Manager.DataLoader();
  if (!loader) return;
  TAsset* asset =
      loader->GetAsset(AssetID, {.bCreateAsset = true, .strFromClass = "TRoteamentoManager.AddMockedPosition"});
  if (!asset) return;
  TAssetIdentifier referenceID;
  // The reference asset serves only the price conversion further down; when there is none, the
  // pointer stays null and the conversion is skipped.
  GetAssetReferenceID(loader, asset->AssetID(), 0, referenceID);
  TAsset* reference = referenceID.IsClear()
                          ? nullptr
                          : loader->GetAsset(referenceID, {.bCreateAsset = true,
                                                           .strFromClass = "TRoteamentoManager.AddMockedPosition"});
  // The sign of the quantity is dropped and the side alone decides the direction: -300 with side 1
  // is a purchase of 300.
  const std::int64_t q = std::abs(nQtd);
  const bool bBuy = nSide == static_cast<std::uint8_t>(TOrderSide::bosBuy);

  AccountOpenPositionRec open;
  open.nBrokerID = TCorretora::c_nMockedBrokerID;
  open.strAccountID = strAccountID;
  open.ftFeed = TFeedType::ftDefault;
  open.AssetID = asset->AssetID();
  // Price and quantity are the same in the intraday and the consolidated part, but only the
  // consolidated one carries the side. Yesterday's part is zero, so the whole quantity counts as
  // opened today.
  open.apIntraday = {.Side = TOrderSide::bosUnknown, .nQtd = q, .dAvgPrice = dPrice};
  open.apConsolidated = {.Side = TOrderSide{nSide}, .nQtd = q, .dAvgPrice = dPrice};
  open.apYeasterdayCons = {.Side = TOrderSide::bosUnknown, .nQtd = 0, .dAvgPrice = 0};
  open.dtPositionDate = dtDate;
  open.nSellOpenQtd = bBuy ? 0 : q;
  open.nBuyOpenQtd = bBuy ? q : 0;
  // The record is moved away here, so the daily one below is filled from the arguments and the
  // asset again and not from `open`.
  m_Manager.Intake().SafeAddOpenPosition(std::move(open));

  AccountTotalPositionRec daily;
  daily.nBrokerID = TCorretora::c_nMockedBrokerID;
  daily.strAccountID = strAccountID;
  daily.ftFeed = TFeedType::ftDefault;
  daily.AssetID = asset->AssetID();
  if (bBuy) {
    daily.nIntradayBuyQtd = q;
    daily.dIntradayBuyAvgPrice = dPrice;
    daily.nConsolBuyQtd = q;
    // The average is the conversion rate from the asset's currency to the one set for viewing,
    // times the reference's close: a rate of 5 and a close of 20 give 100. It needs a position
    // being saved, a reference asset and a converter.
    if (TCurrencyConverter* converter = g_CurrencyConverter; bSave && reference && converter) {
      const TConversionRate rate =
          converter->GetConversionRate({.strSource = asset->CurrencyAsset(),
                                        .strDest = TRotConfigManager::CurrencyViewString2(m_Manager.Settings()),
                                        .nExchange = asset->Bolsa()});
      daily.dConsolBuyAvgPrice = rate.dRate * reference->Quote().GetClose();
    }
  }
  m_Manager.Intake().SafeAddDailyPosition(std::move(daily));

  TCorretora* broker = m_Manager.Brokers().FindBroker(TCorretora::c_nMockedBrokerID);
  const auto* account = broker ? broker->Accounts().AccountItems().Find(strAccountID) : nullptr;
  if (bSave && account) {
    // The account's own values are written along with the position, because loading skips an
    // account key without id or holder and would then never reach the tickers below it.
    WriteMockedAccount(**account);
    const TRegistryKey ticker = MockedAccountKey(strAccountID).SubKey(EscapeFileName(asset->AssetID().strTicker));
    // The old key goes first, so saving a ticker again replaces its position and does not add to
    // it: 100 and then 50 leaves 50.
    ticker.DeleteTree();
    ticker.WriteString("StrTicker", asset->AssetID().strTicker);
    ticker.WriteString("Bolsa", BolsaToStr(asset->AssetID().nBolsa));
    // Plain digits without sign or separator, which StoredQuantity reads back whatever separator
    // the user has set.
    ticker.WriteString("Qtd", std::to_string(q));
    // Written in the Brazilian format whatever the user's settings are, because StoredNumber
    // expects it: 1234.5 is stored as "1.234,50".
    ticker.WriteString("Price", FormatFloat("#,##0.00", dPrice, PtBRFormatSettings()));
    ticker.WriteString("date", FloatToStr(dtDate, PtBRFormatSettings()));
    SendStatistic(c_stMockedAccount, "AddMockedPosition", asset->AssetID().strTicker);
  }
  AppendLogRoteamento(
      "TRoteamentoManager.AddMockedPosition : strAccountID= {} strTicker= {} nBolsa= {} Qtd {} dPrice= {} Date= {} "
      "bSave= {}",
      strAccountID, asset->AssetID().strTicker, BolsaToStr(asset->AssetID().nBolsa), asset->GetQtdRotDisplay(q),
      FloatToStrF(dPrice, TFloatFormat::ffFixed, 15, 2), FormatDateTime("dd/mm/yyyy", dtDate), BoolToLogText(bSave));
}

std::string TRoutingMockedAccounts::GetFreeAccountNumber(TCorretora& Corretora) const {
  int number = 0;
  // With accounts 1, 2 and 4 the loop stops at 3. Ids that are not numbers never match, and with n
  // accounts it ends at n + 1 at the latest.
  do {
    ++number;
  } while (Corretora.Accounts().AccountItems().ContainsKey(std::to_string(number)));
  return std::to_string(number);
}

}  // namespace velmar
