// The order-entry defaults that the user set per asset: preset quantities, a maximum quantity, a default account,
// strategy and stop offset. Read from the registry on the connector thread; order validation asks for the maximum.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>

#include "core/byte_reader.h"
#include "core/guarded.h"
#include "core/process_formats.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/exchange_manager.h"
#include "platform/number_text.h"
#include "platform/numbers.h"
#include "platform/registry.h"
#include "routing/settings/rot_config_manager.h"
#include "routing/settings/ticker_order_settings.h"

namespace velmar {
namespace {

constexpr std::string_view c_strMaxQtdTicker = "DOLPRO";
constexpr std::int64_t c_nMaxQtdTickerLimit = 10'000;

using TQuantities = std::array<std::int64_t, 6>;

std::array<std::int64_t*, 6> QuantityFields(RotAssetConfigType& Config) {
  return {&Config.nQtd, &Config.nQtd2, &Config.nQtd3, &Config.nQtd4, &Config.nQtd5, &Config.nQtd6};
}

TQuantities Quantities(RotAssetConfigType& Config) {
  TQuantities values{};
  std::ranges::transform(QuantityFields(Config), values.begin(), [](const std::int64_t* field) { return *field; });
  return values;
}

// "Quantidade", then "Quantidade2" to "Quantidade6", each with the suffix of its form.
std::string QuantityName(std::size_t index, std::string_view suffix) {
  return index == 0 ? fmt::format("Quantidade{}", suffix) : fmt::format("Quantidade{}{}", index + 1, suffix);
}

std::int64_t ReadBinaryInt64(const TRegistryKey& key, std::string_view name, std::int64_t fallback) {
  return key.ReadInt64(name).value_or(fallback);
}

// Older forms: up to 8 bytes, of which the first 4 are the number.
std::int64_t ReadBinaryInt32(const TRegistryKey& key, std::string_view name, std::int64_t fallback) {
  const std::optional<TBytes> stored = key.ReadBinary(name);
  if (!stored) return fallback;
  if (stored->size() < sizeof(std::int32_t) || stored->size() > 8) {
    throw ERegistryException(fmt::format("Invalid data size of {}", name));
  }
  return TByteReader(*stored).Int32();
}

std::int64_t ReadIntegerText(const TRegistryKey& key, std::string_view name, std::int64_t fallback) {
  const std::optional<std::string> stored = key.ReadString(name);
  return stored ? StrToInt(*stored) : fallback;
}

bool ReadBoolText(const TRegistryKey& key, std::string_view name, bool fallback) {
  return TRegIniFile(key.Path()).ReadBool("", name, fallback);
}

// The six quantities in the form that the key's version selects; absent ones are the default quantity D, or K x D.
TQuantities ReadQuantities(const TRegistryKey& key, std::int32_t nVersion, std::int64_t D, double F) {
  TQuantities values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::int64_t K = static_cast<std::int64_t>(i) + 1;
    const std::int64_t fallback = K * D;
    if (nVersion >= 3) {
      values[i] = ReadBinaryInt64(key, QuantityName(i, "V3"), fallback);
    } else if (nVersion == 2) {
      const std::string name = QuantityName(i, "V2");
      // Counted in the asset's increment, so it is scaled to the routing increment.
      values[i] = key.ValueExists(name) ? Round(static_cast<double>(ReadBinaryInt64(key, name, 0)) * F) : fallback;
    } else if (nVersion == 1) {
      values[i] = ReadBinaryInt32(key, QuantityName(i, ""), fallback);
    } else {
      values[i] = ReadIntegerText(key, QuantityName(i, ""), static_cast<std::int32_t>(K * D));
    }
  }
  return values;
}

std::string QuantitiesText(const TQuantities& values) {
  return fmt::format(" | Qtd1={} | Qtd2={} | Qtd3={} | Qtd4={} | Qtd5={} | Qtd6={}", values[0], values[1], values[2],
                     values[3], values[4], values[5]);
}

TAsset* FindLoaderAsset(TBaseDataLoader* loader, const TAssetIdentifier& AssetID, bool bCreate) {
  if (!loader) return nullptr;
  return loader->GetAsset(AssetID, {.bCreateAsset = bCreate, .strFromClass = "TRotConfigManager.LoadTickerConfig"});
}

// The data loader of the routing that the settings serve; null without one.
TBaseDataLoader* LoaderOf(const IRotSettingsServices* Routing) { return Routing ? Routing->DataLoader() : nullptr; }

// When one of the stored quantities cannot be read, all six take their defaults and the key goes back to version 0.
TQuantities ReadQuantitiesOrDefaults(const TRegistryKey& key, std::int32_t nVersion, std::int64_t D, double F) {
  try {
    return ReadQuantities(key, nVersion, D, F);
  } catch (...) {
    TQuantities defaults{};
    for (std::size_t i = 0; i < defaults.size(); ++i) defaults[i] = (static_cast<std::int64_t>(i) + 1) * D;
    key.WriteString("Version", "0");
    return defaults;
  }
}

// The settings may be read before there is a routing manager, and then no stored description names a live account.
void ResolveStoredDescription(const IRotSettingsServices* Routing, const TAccountDescription& Source,
                              TAccountDescription& Target) {
  if (Routing) {
    Routing->ResolveAccountDescription(Source, Target);
  } else {
    Target = TAccountDescription::Empty();
  }
}

void MakeStoredDescription(const IRotSettingsServices* Routing, std::int32_t nCorretoraID, const std::string& AccountID,
                           TAccountDescription& Description) {
  if (Routing) {
    Routing->MakeAccountDescription(nCorretoraID, AccountID, "", Description);
  } else {
    Description = TAccountDescription::Empty();
  }
}

// The stored maximum quantity, default account, strategy and stop offset.
void ReadTickerDefaults(const IRotSettingsServices* Routing, const TRegistryKey& key, std::int64_t D,
                        RotAssetConfigType& config) {
  config.cqsQtdConfig = static_cast<std::uint8_t>(ReadIntegerText(key, "QtdOption", 1));
  config.bUseMaxQtd = ReadBoolText(key, "UseMaxQtd", true);
  config.nMaxQtd =
      key.ValueExists("Max_Qtd2") ? ReadBinaryInt64(key, "Max_Qtd2", 0) : ReadIntegerText(key, "Max_Qtd", D);
  const std::string account = key.ReadString("Conta").value_or("");
  // Without a stored choice the default account is used when one is named.
  config.bUseDefaultAcc = ReadBoolText(key, "UseDefaultAcc", !account.empty());
  const auto brokerID = static_cast<std::int32_t>(ReadIntegerText(key, "Account_Corretora", -1));
  const std::int64_t walletID = ReadIntegerText(key, "nWalletID", 0);
  MakeStoredDescription(Routing, brokerID, account, config.AccountDesc);
  if (config.AccountDesc.strAccountID.empty()) {
    config.bUseDefaultAcc = false;
    config.AccountDesc = TAccountDescription::Empty();
  } else {
    config.AccountDesc.nWalletID = walletID;
  }
  config.strStrategy = key.ReadString("Estrategia").value_or("");
  config.bUseDefaulStrategy = ReadBoolText(key, "UseDefaulStrategy", !config.strStrategy.empty());
  std::string offset = key.ReadString("StopOffset").value_or("0");
  std::erase(offset, '.');
  config.dStopOffset = StrToFloatDef(offset, 0, PtBRFormatSettings());
  config.bUseDefStopOffset =
      ReadBoolText(key, "UseStopOffset", config.dStopOffset > 0 || std::isnan(config.dStopOffset));
}

// What the asset allows: its lot and its largest routing order once its data is known, else a lot of 1 and no
// largest order (-1).
struct TTickerLimits {
  std::int64_t L = 1;
  std::int64_t M = -1;
};

TTickerLimits TickerLimits(const TAsset* asset) {
  if (!asset || asset->StatusData() == TDataStatus::dsUnloaded) return {};
  return {asset->Lote(), asset->MaxRotOrderQtd()};
}

// The maximum quantity comes down to a whole number of lots, or else to the asset's largest order.
void LimitMaxQtd(RotAssetConfigType& config, const TTickerLimits& limits) {
  if (limits.L != 0 && config.nMaxQtd % limits.L != 0) {
    // The lot below: a remainder of a negative quantity is negative too, and subtracting it would round up.
    const std::int64_t lot = limits.L < 0 ? -limits.L : limits.L;
    const std::int64_t remainder = config.nMaxQtd % lot;
    config.nMaxQtd -= remainder < 0 ? remainder + lot : remainder;
  } else if (limits.M >= 0 && config.nMaxQtd > limits.M) {
    config.nMaxQtd = limits.M;
  }
}

void LogTickerConfig(const RotAssetConfigType& config, const TQuantities& quantities, const TAsset* asset,
                     const TTickerLimits& limits) {
  std::string text = fmt::format(
      "TRotConfigManager.LoadTickerConfig | AssetID={}{} | bUseMaxQtd={} | Lote={} | MaxQtd={} | MaxOrderQtd={} | "
      "bUseDefaultAcc={}",
      config.AssetID.ToString(), QuantitiesText(quantities), BoolToLogText(config.bUseMaxQtd), limits.L, config.nMaxQtd,
      limits.M, BoolToLogText(config.bUseDefaultAcc));
  if (config.bUseDefaultAcc) text += " | strAccountID=" + config.AccountDesc.strAccountID;
  text += fmt::format(" | bUseDefStopOffset={}", BoolToLogText(config.bUseDefStopOffset));
  if (config.bUseDefStopOffset && asset) {
    text += " | dStopOffset=" + FloatToStrF(config.dStopOffset, TFloatFormat::ffNumber, 18, asset->FloatDigits());
  }
  text += " | dsInfoState=" + DataStatusToStr(asset ? asset->StatusData() : TDataStatus::dsUnloaded);
  AppendLogRoteamento(text);
}

// Each preset quantity becomes at least one lot and a whole number of lots, and at most the maximum quantity when
// that is used, else the asset's largest order. True when one of them changed.
bool FitQuantities(RotAssetConfigType& config, const TTickerLimits& limits) {
  bool corrected = false;
  for (std::int64_t* quantity : QuantityFields(config)) {
    const std::int64_t before = *quantity;
    if (limits.L > *quantity) {
      *quantity = limits.L;
    } else if (limits.L != 0) {
      *quantity -= *quantity % limits.L;
    }
    if (config.bUseMaxQtd && *quantity > config.nMaxQtd) {
      *quantity = config.nMaxQtd;
    } else if (limits.M >= 0 && *quantity > limits.M) {
      *quantity = limits.M;
    }
    corrected = corrected || *quantity != before;
  }
  return corrected;
}

}  // namespace

void TTickerOrderSettings::LoadTickerConfig() {
  m_lstAtivosConfig.clear();
  const TRegistryKey root(TRotConfigKeys::Current().strTC);
  std::vector<TAssetIdentifier> handled;
  for (const std::string& name : root.SubKeyNames()) LoadAssetTickerConfig(name, handled);
}

void TTickerOrderSettings::LoadAssetTickerConfig(const std::string& strKeyName,
                                                 std::vector<TAssetIdentifier>& lstHandled) {
  const TRegistryKey key = TRegistryKey(TRotConfigKeys::Current().strTC).SubKey(strKeyName);
  try {
    const auto version = static_cast<std::int32_t>(ReadIntegerText(key, "Version", 0));
    const TAssetIdentifier assetID = TAssetIdentifier::FromString(strKeyName);
    if (std::ranges::find(lstHandled, assetID) != lstHandled.end()) return;
    lstHandled.push_back(assetID);

    const TAsset* asset = FindLoaderAsset(LoaderOf(m_Manager.RoutingServices()), assetID, true);
    const double F = asset && asset->QtdIncrement() != 0 ? asset->QtdRotIncrement() / asset->QtdIncrement() : 1;
    const std::int64_t D = asset ? asset->QtdDefault() : 1;

    RotAssetConfigType config;
    config.AssetID = assetID;
    config.bUseDefaultQtd = ReadBoolText(key, "UseDefaultQtd", true);
    const TQuantities quantities = ReadQuantitiesOrDefaults(key, version, D, F);
    const auto fields = QuantityFields(config);
    for (std::size_t i = 0; i < fields.size(); ++i) *fields[i] = quantities[i];
    ReadTickerDefaults(m_Manager.RoutingServices(), key, D, config);

    const TTickerLimits limits = TickerLimits(asset);
    LimitMaxQtd(config, limits);
    LogTickerConfig(config, quantities, asset, limits);
    const bool corrected = FitQuantities(config, limits);
    m_lstAtivosConfig.push_back(config);
    if (corrected) {
      AppendLogRoteamento("TRotConfigManager.LoadTickerConfig (changed after check) | AssetID={}{}", assetID.ToString(),
                          QuantitiesText(Quantities(m_lstAtivosConfig.back())));
    }
  } catch (...) {
    Guarded("TRotConfigManager.LoadTickerConfig", [&] { key.DeleteTree(); });
    TExceptionObject::SilentException(this, "LoadTickerConfig Ticker= " + strKeyName);
  }
}

void TTickerOrderSettings::RefreshTickerConfig() {
  for (RotAssetConfigType& config : m_lstAtivosConfig) {
    if (config.AccountDesc == TAccountDescription::Empty()) continue;
    TAccountDescription current;
    ResolveStoredDescription(m_Manager.RoutingServices(), config.AccountDesc, current);
    if (!(current == TAccountDescription::Empty())) continue;
    const std::string& stored = config.AccountDesc.strAccountID;
    if (stored.empty()) continue;
    const std::string head = stored.substr(0, stored.find('-'));
    TAccountDescription rebuilt;
    MakeStoredDescription(m_Manager.RoutingServices(), config.AccountDesc.nCorretoraID, head, rebuilt);
    config.AccountDesc = rebuilt;
  }
}

const RotAssetConfigType* TTickerOrderSettings::GetRotConfig(const TAssetIdentifier& AssetID) const {
  const auto found = std::ranges::find_if(m_lstAtivosConfig, [&](const RotAssetConfigType& config) {
    return config.AssetID.nBolsa == AssetID.nBolsa && config.AssetID.strTicker == AssetID.strTicker &&
           config.AssetID.ftFeed == AssetID.ftFeed;
  });
  return found == m_lstAtivosConfig.end() ? nullptr : &*found;
}

std::int64_t TTickerOrderSettings::GetRotConfigMaxQtd(const TAssetIdentifier& AssetID) const {
  const RotAssetConfigType* config = GetRotConfig(AssetID);
  std::int64_t R = config && config->bUseMaxQtd ? config->nMaxQtd : -1;
  TBaseDataLoader* loader = LoaderOf(m_Manager.RoutingServices());
  const TAsset* asset = loader ? loader->GetAsset(AssetID) : nullptr;
  if (R == -1) {
    if (AssetID.strTicker == c_strMaxQtdTicker) {
      R = c_nMaxQtdTickerLimit;
    } else {
      R = asset ? asset->MaxRotOrderQtd() : -1;
    }
  } else if (const TExchangeManager* exchanges = g_ExchangeManager;
             asset && exchanges && exchanges->IsInternational(AssetID.nBolsa)) {
    try {
      const double ratio = asset->QtdIncrement() / asset->QtdRotIncrement();
      if (ratio * static_cast<double>(R) < static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
        R *= Round(ratio);
      }
    } catch (...) {
      // A ratio that cannot be rounded leaves the maximum as it is.
    }
  }
  if (R < -1) {
    TExceptionObject::SilentException(this, fmt::format("TRotConfigManager.GetRotConfigMaxQtd MaxQtd={}", R),
                                      TExceptionType::etInfo);
    return -1;
  }
  return R;
}

}  // namespace velmar
