// The allowed assets of a wallet: whether an order's asset is among them or in one of the allowed asset groups, and
// the texts that list them in a refusal.
#include "routing/positions/wallet_allowed_assets.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "platform/text.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

constexpr std::uint8_t c_nFuturesExchange = 'F';

// An entry for one contract of these roots allows every contract of the root on the futures exchange.
constexpr auto c_arFuturesRoots = std::to_array<std::string_view>(
    {"WDO", "WIN", "DOL", "IND", "CCM", "ICF", "BGI", "WSP", "ISP", "SJC", "BIT", "ETR", "SOL", "MBR", "GLD",
     "EUP", "GBR", "AUS", "JAP", "SWI", "NZL", "NOK", "SEK", "TUQ", "MEX", "AFS", "CNH", "CAN", "ARS", "CHL"});

// A list shows at most three names.
constexpr std::size_t c_nShownNames = 3;

// Null without a loader or when the loader has no such asset, so a caller tests the result before
// use.
TAsset* DescriptorOf(TBaseDataLoader* loader, const TAssetIdentifier& AssetID) {
  return loader ? loader->GetAsset(AssetID, {.strFromClass = "TWalletPosition"}) : nullptr;
}

// Both the entry and the asset must be on the futures exchange. An entry for WINZ25 admits WINF26,
// since both start with the listed root WIN, but not WDOF26. An entry shorter than three
// characters is turned down before its root is cut out.
bool AdmitsFuturesRoot(const TradedAssetRec& entry, const TAsset& asset) {
  if (entry.strTicker.size() < 3 || entry.nBolsa != c_nFuturesExchange || asset.Bolsa() != c_nFuturesExchange) {
    return false;
  }
  const std::string_view root = std::string_view(entry.strTicker).substr(0, 3);
  if (std::ranges::find(c_arFuturesRoots, root) == c_arFuturesRoots.end()) return false;
  // The view is compared within the same expression, so it never outlives the text it looks at.
  return std::string_view(asset.AssetID().ToString()).substr(0, 3) == root;
}

}  // namespace

// Without a class list, or with an empty one, nothing is allowed. Otherwise the first entry that
// fits decides, by exact ticker and exchange or by futures root.
bool TWalletAllowedAssets::IsAllowedAsset(const TAssetIdentifier& AssetID) const {
  if (!m_dctTypeAssets || m_dctTypeAssets->empty()) return false;
  const TAsset* asset = DescriptorOf(m_Wallet.DataLoader(), AssetID);
  // An entry without a ticker is a wildcard only when it is the sole entry of the sole class; it
  // then admits even an asset whose descriptor could not be found.
  const bool bSingle = m_dctTypeAssets->size() == 1 && m_dctTypeAssets->begin()->second.size() == 1;
  for (const auto& [type, entries] : *m_dctTypeAssets) {
    for (const TradedAssetRec& entry : entries) {
      if (entry.strTicker.empty() && bSingle) return true;
      if (!asset) continue;
      if (entry.strTicker == asset->Ticker() && entry.nBolsa == asset->Bolsa()) return true;
      if (AdmitsFuturesRoot(entry, *asset)) return true;
    }
  }
  return false;
}

// An empty group list admits nothing, and so does an asset without a descriptor, because its group
// cannot be told.
bool TWalletAllowedAssets::IsAllowedAssetGroup(const TAssetIdentifier& AssetID) const {
  if (m_lstAssetGroups.empty()) return false;
  const TAsset* asset = DescriptorOf(m_Wallet.DataLoader(), AssetID);
  if (!asset) return false;
  return std::ranges::any_of(m_lstAssetGroups,
                             [&](TBrivantoType group) { return asset->BelongsToAssetGroup(group, false); });
}

std::string TWalletAllowedAssets::AllowedAssetsTickers() const {
  if (!m_dctTypeAssets) return {};
  std::vector<std::string> classes;
  for (const auto& [type, entries] : *m_dctTypeAssets) {
    if (entries.empty()) continue;
    std::vector<std::string> tickers;
    for (std::size_t index = 0; index < entries.size() && index < c_nShownNames; ++index)
      tickers.push_back(entries[index].strTicker);
    // Each class is cut on its own: five tickers A to E and a second class with F give "A, B,
    // C..., F". Empty classes are skipped above so that they leave no stray comma.
    classes.push_back(Join(tickers, ", ") + (entries.size() > c_nShownNames ? "..." : ""));
  }
  return Join(classes, ", ");
}

std::string TWalletAllowedAssets::AllowedAssetGroups() const {
  std::vector<std::string> names;
  for (std::size_t index = 0; index < m_lstAssetGroups.size() && index < c_nShownNames; ++index) {
    // Spot shows as stock.
    const TBrivantoType group =
        m_lstAssetGroups[index] == TBrivantoType::btSpot ? TBrivantoType::btStock : m_lstAssetGroups[index];
    names.push_back(BrivantoTypeDisplayName(group));
  }
  // The dots follow the count of groups, not of names shown: three groups show whole, four show
  // three names and the dots.
  return Join(names, ", ") + (m_lstAssetGroups.size() > c_nShownNames ? "..." : "");
}

TAssetIdentifier TWalletAllowedAssets::GetFirstAssetID() const {
  // One class holding one entry is required; a second class, even an empty one, already gives the
  // cleared identifier.
  if (!m_dctTypeAssets || m_dctTypeAssets->size() != 1) return TAssetIdentifier::Clear();
  const std::vector<TradedAssetRec>& entries = m_dctTypeAssets->begin()->second;
  if (entries.size() != 1) return TAssetIdentifier::Clear();
  TAssetIdentifier first;
  first.strTicker = entries.front().strTicker;
  first.nBolsa = entries.front().nBolsa;
  return first;
}

void TWalletAllowedAssets::TakeCopyFields(const TNewWallet& PWallet) {
  m_dctTypeAssets = PWallet.dctAssets;
  m_lstAllowedBrokers = PWallet.lstAllowedBrokers;
  m_lstAssetGroups = PWallet.lstAssetGroups;
}

void TWalletAllowedAssets::ResetCopyFields() {
  // Absent rather than empty: TypeAssets() returns null from here on and IsAllowedAsset refuses
  // every asset.
  m_dctTypeAssets.reset();
  m_lstAllowedBrokers.clear();
  m_lstAssetGroups.clear();
}

}  // namespace velmar
