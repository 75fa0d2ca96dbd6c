/*
 * Keeps an account's leverages, by asset and hedge id, and its margin and position modes, by asset
 * text, and stores both in a file per account. Values arrive from broker answers or from the file
 * through AddLeverage and AddPositionTickerConfig, which report whether anything changed.
 * Questions to the broker pass through two sets: pending for assets not yet asked, waiting for
 * those asked and unanswered. An answer takes its asset out of waiting, and a refusal moves it
 * back to pending, from where RequestPendingConfigTicker asks again.
 */
#include "routing/accounts/account_leverages.h"

#include <fmt/format.h>

#include "core/byte_reader.h"
#include "core/guarded.h"
#include "core/sectioned_binary.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "model/ports/routing_feed.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_basic_account.h"
#include "routing/common/routing_utils.h"

namespace velmar {
namespace {

// The loader reads 0 in its older layout, refuses 1 and reads any other value in the layout
// written here. A change of layout therefore needs a new number and a branch in
// LoadLeveragesFromFile.
constexpr std::uint8_t c_nLeveragesFileVersion = 2;

// What a broker allows where the account has no record and no broker says otherwise.
TMarginType DefaultMarginAllowed(std::uint8_t nBolsa) {
  return IsPositionModeBolsa(nBolsa) ? TMarginType::mtCross : TMarginType::mtIsolated;
}

}  // namespace

bool TAccountLeverages::AddLeverage(const TAssetIdentifier& AssetID, double dLeverage, std::int32_t nHedgeID) {
  const TAssetHedgeIdentifier key(AssetID, nHedgeID);
  const auto [stored, added] = m_dctAssetLeverages.try_emplace(key);
  // A new key counts as a change even when its leverage is 0, the same as an empty record may
  // hold. Storing 10 twice under one key gives true, then false.
  if (!added && stored->second.dLeverage == dLeverage) return false;
  stored->second = TLeverageInfo{.AssetID = AssetID, .dLeverage = dLeverage, .nHedgeID = nHedgeID};
  return true;
}

bool TAccountLeverages::AddLeverage(const TLeverageAsset& PLeverage) {
  return AddLeverage(PLeverage.AssetID, PLeverage.LeverageInfo.dLeverage, PLeverage.LeverageInfo.nHedgeID);
}

bool TAccountLeverages::AddPositionTickerConfig(const TAssetIdentifier& AssetID, TMarginType mtMargin, bool bFromServer,
                                                TPositionMode pmPositionMode) {
  const auto [stored, added] = m_dctPositionModeInfo.try_emplace(AssetID.ToString());
  TPositionModeInfo& info = stored->second;
  // Only a new entry takes the allowed modes from the broker. Later calls leave them alone, so
  // values set from an answer or from the file survive.
  if (added) {
    info.mtMarginAllowed = m_Account.Broker().MarginAllowed();
    info.pmPositionAllowed = m_Account.Broker().PositionAllowed();
  }
  if (!added && info.pmPositionMode == pmPositionMode && info.mtMargin == mtMargin) return false;
  info.AssetID = AssetID;
  info.pmPositionMode = pmPositionMode;
  info.mtMargin = mtMargin;
  // The mark is only ever set here: a later local change does not take it away.
  if (bFromServer) info.bFromServer = true;
  return true;
}

bool TAccountLeverages::UpdateBackOfficeLeverages(const BackOfficeAccountLeverage* AccountLeverage) {
  if (!AccountLeverage) return false;
  bool changed = false;
  for (const TLeverageAsset& leverage : AccountLeverage->lstLeverage) {
    // The call stands before the || so that it runs for each item. With changed on the left, the
    // first change would skip the remaining updates.
    changed = AddLeverage(leverage) || changed;
    // The back office record brings a margin but no position mode, so the current mode is read and
    // written back unchanged.
    const TPositionMode mode = GetModeTickerConfig(leverage.AssetID, 0).pmPositionMode;
    changed = AddPositionTickerConfig(leverage.AssetID, leverage.LeverageInfo.mtMargin, false, mode) || changed;
    AppendLogRoteamento("TRoteamentoBasicAccount.UpdateBackOfficeLeverages: AssetID={} nLeverage={}",
                        leverage.AssetID.ToString(), FloatToStr(leverage.LeverageInfo.dLeverage));
  }
  return changed;
}

bool TAccountLeverages::UpdateBackOfficeAccountConfig(const TPositionAccoutConfig& pAccountConfig) {
  TAssetIdentifier asset;
  asset.strTicker = pAccountConfig.strTicker;
  asset.nBolsa = pAccountConfig.nBolsa;
  asset.ftFeed = {};
  // The question is answered, so AccountPositionConfig may ask about this asset again.
  if (m_lstWaitingModeConfig) m_lstWaitingModeConfig->erase(asset.ToString());
  bool changed = false;
  // A buy leverage alone is the one leverage of the asset; otherwise each side has its own hedge id.
  if (pAccountConfig.dLeverBuy != 0 && pAccountConfig.dLeverSell == 0) {
    changed = AddLeverage(asset, pAccountConfig.dLeverBuy, 0);
  } else {
    // Buy 10 with sell 0 is stored as 10 under hedge id 0, while buy 10 with sell 5 is stored as
    // 10 under id 1 and 5 under id 2. A sell leverage alone, or none at all, also takes this
    // branch.
    changed = AddLeverage(asset, pAccountConfig.dLeverBuy, 1);
    changed = AddLeverage(asset, pAccountConfig.dLeverSell, 2) || changed;
  }
  changed = AddPositionTickerConfig(asset, pAccountConfig.mtMargin, true, pAccountConfig.pmPositionMode) || changed;
  // The entry exists because AddPositionTickerConfig has just created or found it, so at() does
  // not throw. The allowed modes are compared separately since that method does not take them.
  TPositionModeInfo& info = m_dctPositionModeInfo.at(asset.ToString());
  if (info.mtMarginAllowed != pAccountConfig.mtMarginAllowed ||
      info.pmPositionAllowed != pAccountConfig.pmPositionAllowed) {
    info.mtMarginAllowed = pAccountConfig.mtMarginAllowed;
    info.pmPositionAllowed = pAccountConfig.pmPositionAllowed;
    changed = true;
  }
  return changed;
}

void TAccountLeverages::AccountConfigRefused(const TPositionAccoutConfig& pAccountConfig) {
  TAssetIdentifier asset;
  asset.strTicker = pAccountConfig.strTicker;
  asset.nBolsa = pAccountConfig.nBolsa;
  const std::string text = asset.ToString();
  // A refusal counts only for an asset that was being waited for. Others are ignored and do not
  // become pending.
  if (!m_lstWaitingModeConfig || m_lstWaitingModeConfig->erase(text) == 0) return;
  if (!m_lstPendingModeConfig) m_lstPendingModeConfig = std::make_unique<std::set<std::string>>();
  m_lstPendingModeConfig->insert(text);
}

bool TAccountLeverages::UpdateBackOfficePositionMode(const TPositionModeRequest& pPositionMode) {
  TAssetIdentifier asset;
  asset.strTicker = pPositionMode.strTicker;
  asset.nBolsa = pPositionMode.nBolsa;
  if (const auto stored = m_dctPositionModeInfo.find(asset.ToString());
      stored != m_dctPositionModeInfo.end() && stored->second.pmPositionMode != pPositionMode.pmPositionMode) {
    // Only a crypto future on an exchange the account may use has a configuration to ask for.
    const auto& allowed = m_Account.AllowExchanges();
    if (IsCriptoFutureAssetID(asset, true) && std::ranges::find(allowed, asset.nBolsa) != allowed.end()) {
      // Forced, because an entry already marked as coming from the server would otherwise stop the
      // question. It is asked before the new mode is stored below, while the old one can still be
      // compared.
      AccountPositionConfig(asset, true);
    }
  }
  // The message tells only the position mode, so the margin in force is kept.
  const TMarginType margin = GetModeTickerConfig(asset, 0).mtMargin;
  return AddPositionTickerConfig(asset, margin, true, pPositionMode.pmPositionMode);
}

// The leverage comes from the account, the margin and modes from the stored entry. Without an
// entry they are derived from what the broker allows, or from fixed defaults when the asset's
// exchange is not among the allowed ones. Nothing is stored.
TTModeConfigInfo TAccountLeverages::GetModeTickerConfig(const TAssetIdentifier& AssetID, std::int32_t nHedgeID) const {
  const TLeverageInfo leverage = m_Account.GetLeverage(AssetID, nHedgeID);
  TTModeConfigInfo result{.AssetID = leverage.AssetID, .dLeverage = leverage.dLeverage, .nHedgeID = leverage.nHedgeID};
  if (const auto stored = m_dctPositionModeInfo.find(AssetID.ToString()); stored != m_dctPositionModeInfo.end()) {
    result.mtMargin = stored->second.mtMargin;
    result.pmPositionMode = stored->second.pmPositionMode;
    result.mtMarginAllowed = stored->second.mtMarginAllowed;
    result.pmPositionAllowed = stored->second.pmPositionAllowed;
    return result;
  }
  const auto& allowed = m_Account.AllowExchanges();
  if (std::ranges::find(allowed, AssetID.nBolsa) != allowed.end()) {
    result.mtMarginAllowed = m_Account.Broker().MarginAllowed();
    result.pmPositionAllowed = m_Account.Broker().PositionAllowed();
    // The allowed value may be something other than a single mode, so it is reduced to one: cross
    // only when exactly cross is allowed, isolated otherwise. The position mode follows the same
    // pattern, with one-way as the fallback.
    result.mtMargin = result.mtMarginAllowed == TMarginType::mtCross ? TMarginType::mtCross : TMarginType::mtIsolated;
    result.pmPositionMode =
        result.pmPositionAllowed == TPositionMode::pmHedge ? TPositionMode::pmHedge : TPositionMode::pmOneWay;
  } else {
    result.mtMarginAllowed = DefaultMarginAllowed(AssetID.nBolsa);
    result.pmPositionAllowed = TPositionMode::pmOneWay;
    result.mtMargin = result.mtMarginAllowed;
    result.pmPositionMode = TPositionMode::pmOneWay;
  }
  return result;
}

// Sends a question about the asset's configuration, or puts the asset in the pending set when no
// question can go out. An asset with a question still unanswered is left alone even when bForce is
// set; bForce only overrides the mark of a configuration that came from the server.
void TAccountLeverages::AccountPositionConfig(const TAssetIdentifier& AssetID, bool bForce) {
  const std::string asset = AssetID.ToString();
  // This relies on the order of the enumeration: each state declared after hcsConnecting counts as
  // connected.
  const bool connected = m_Account.Broker().ConnectionState() > TBrokerConnectionState::hcsConnecting;
  if (!connected || !g_RoutingFeed) {
    if (!m_lstPendingModeConfig) m_lstPendingModeConfig = std::make_unique<std::set<std::string>>();
    m_lstPendingModeConfig->insert(asset);
    return;
  }
  if (!m_lstWaitingModeConfig) m_lstWaitingModeConfig = std::make_unique<std::set<std::string>>();
  if (m_lstWaitingModeConfig->contains(asset)) return;
  const auto stored = m_dctPositionModeInfo.find(asset);
  if (stored != m_dctPositionModeInfo.end() && stored->second.bFromServer && !bForce) return;
  // Marked before the question is sent, so that an answer or refusal handled during the call would
  // already find the asset waiting.
  m_lstWaitingModeConfig->insert(asset);
  m_Account.Broker().SendAccountPositionConfigRequest(m_Account.AccountID(), AssetID.nBolsa, AssetID.strTicker);
}

// The assets pending now, from the last to the first. Each call may put its asset back, when the broker is still not
// up: that one waits for the next call instead of being taken again here.
void TAccountLeverages::RequestPendingConfigTicker() {
  if (!m_lstPendingModeConfig) return;
  // The loop walks a copy, because AccountPositionConfig may insert into the member set meanwhile.
  const std::set<std::string> pending = *m_lstPendingModeConfig;
  for (auto asset = pending.rbegin(); asset != pending.rend(); ++asset) {
    // Erased before the call, not after it, or an asset that the call puts back would be lost.
    if (m_lstPendingModeConfig) m_lstPendingModeConfig->erase(*asset);
    AccountPositionConfig(TAssetIdentifier::FromString(*asset), false);
  }
}

// The leverage file.

std::string TAccountLeverages::GetLeveragesFileName() const {
  const std::string folder = JoinPath(JoinPath(GetUserDirPath(), "roteamento"), "Leverages");
  // The account id comes from the server, so it is escaped before it names a file.
  return JoinPath(
      folder, fmt::format("{}_{}_Leverages.lvg", m_Account.GetCorretoraID(), EscapeFileName(m_Account.AccountID())));
}

void TAccountLeverages::SaveLeveragesToFile() const {
  // Without any leverage nothing is written, and a file from earlier stays as it is.
  if (m_dctAssetLeverages.empty()) return;
  Guarded(
      [&] {
        // The content is built in memory first, so a failure while building it leaves the earlier
        // file untouched. The order of fields must match LoadLeveragesFromFile, which reads them
        // by position.
        TSectionedBinaryWriter out;
        out.Byte(c_nLeveragesFileVersion);
        out.Int32(static_cast<std::int32_t>(m_dctAssetLeverages.size()));
        for (const auto& [key, leverage] : m_dctAssetLeverages) {
          out.String(key.AssetID.ToString());
          out.Double(leverage.dLeverage);
          out.Int32(leverage.nHedgeID);
        }
        out.Int32(static_cast<std::int32_t>(m_dctPositionModeInfo.size()));
        for (const auto& [asset, mode] : m_dctPositionModeInfo) {
          out.String(asset);
          out.Int32(Ord(mode.mtMargin));
          out.Int32(Ord(mode.pmPositionMode));
          out.Int32(Ord(mode.mtMarginAllowed));
          out.Int32(Ord(mode.pmPositionAllowed));
        }
        ReplaceFile(GetLeveragesFileName(), out.Written());
      },
      [&](const std::string& error) {
        AppendLogError("TRoteamentoBasicAccount.SaveLeveragesToFile ERROR={} AccountID={} CorretoraID={}", error,
                       m_Account.AccountID(), m_Account.GetCorretoraID());
      });
}

void TAccountLeverages::LoadLeveragesFromFile() {
  const std::string path = GetLeveragesFileName();
  if (!FileExists(path)) return;
  Guarded(
      [&] {
        const TBytes content = ReadFileBytes(path);
        TSectionedBinaryReader in(content);
        const std::uint8_t version = in.Byte();
        if (version == 1) {
          AppendLogError(
              "TRoteamentoBasicAccount.LoadLeveragesFromFile : Different file version AccountID={} CorretoraID={}",
              m_Account.AccountID(), m_Account.GetCorretoraID());
          // Leaves only the guarded function, with nothing loaded.
          return;
        }
        const std::size_t leverages = in.CheckedCount(in.Int32());
        for (std::size_t i = 0; i < leverages; ++i) {
          const TAssetIdentifier asset = TAssetIdentifier::FromString(in.String());
          if (version == 0) {
            // The first files held whole leverages and margin types only.
            const std::int32_t leverage = in.Int32();
            const auto margin = static_cast<TMarginType>(in.Int32());
            AddLeverage(asset, leverage, 0);
            AddPositionTickerConfig(asset, margin, false, TPositionMode::pmOneWay);
            continue;
          }
          // Read in a statement of its own because C++ does not fix the order in which arguments
          // are evaluated, and the double must be taken from the stream before the hedge id.
          const double leverage = in.Double();
          AddLeverage(asset, leverage, in.Int32());
        }
        // The oldest layout has no second section; its margins were added in the loop above.
        if (version == 0) return;
        const std::size_t modes = in.CheckedCount(in.Int32());
        for (std::size_t i = 0; i < modes; ++i) {
          const TAssetIdentifier asset = TAssetIdentifier::FromString(in.String());
          const auto margin = static_cast<TMarginType>(in.Int32());
          const auto mode = static_cast<TPositionMode>(in.Int32());
          const auto marginAllowed = static_cast<TMarginType>(in.Int32());
          const auto modeAllowed = static_cast<TPositionMode>(in.Int32());
          // Values from the file are not marked as the server's, so loading them does not keep
          // AccountPositionConfig from asking the broker.
          AddPositionTickerConfig(asset, margin, false, mode);
          TPositionModeInfo& info = m_dctPositionModeInfo.at(asset.ToString());
          // The allowed modes of the file replace those that AddPositionTickerConfig took from the
          // broker for a new entry.
          info.mtMarginAllowed = marginAllowed;
          info.pmPositionAllowed = modeAllowed;
        }
      },
      [&](const std::string& error) {
        // Entries go straight into the maps as they are read, so those read before a failure stay.
        AppendLogError("TRoteamentoBasicAccount.LoadLeveragesFromFile ERROR={} AccountID={} CorretoraID={}", error,
                       m_Account.AccountID(), m_Account.GetCorretoraID());
      });
}

}  // namespace velmar
