/*
 * Sorts wallets into groups by their group id and keeps, for each asset in a group, summed
 * quantities and weighted average prices in a consolidated and an intraday version. A position
 * change finds or creates the wallet's group, which enters the wallet's assets one by one, and
 * each entry rebuilds that asset's aggregates from all its wallet assets. The maps hold bare
 * pointers to wallets and wallet assets owned elsewhere. A wallet must therefore still exist when
 * it is removed, and no aggregate may be rebuilt between the freeing of a wallet asset and the
 * removal of its entry.
 */
#include "routing/positions/wallet_group.h"

#include <cstdlib>

#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

using enum TPositionType;

// The weights and sums of one aggregate while it is built.
struct TAggregate {
  // Quantities are summed straight into the record. The average prices are filled in by Finish
  // alone, so the record is incomplete until then.
  TAccPositionRec rec;
  double dAbsOpen = 0;
  double dOpenWeight = 0;
  double dBuyWeight = 0;
  double dSellWeight = 0;

  // Adds one wallet asset. Prices are weighted by absolute quantity, so long and short positions
  // do not cancel in the average. Long 100 at 10 and short 50 at 16 give nOpenQtd 50, dAbsOpen 150
  // and dOpenWeight 1000 + 800 = 1800, hence an average of 12.
  void Add(TRoteamentoWalletAsset& Asset, TPositionType Type) {
    const std::int64_t nOpen = Asset.GetQtdOpenPosition(Type);
    rec.nOpenQtd += nOpen;
    dAbsOpen += static_cast<double>(std::abs(nOpen));
    dOpenWeight += Asset.GetAvgPriceOpenPosition(nullptr, {}, Type) * static_cast<double>(std::abs(nOpen));
    const std::int64_t nBought = Asset.DayTotals().GetBuyQtdDaily(Type);
    const std::int64_t nSold = Asset.DayTotals().GetSellQtdDaily(Type);
    rec.nBuyQtdDaily += nBought;
    rec.nSellQtdDaily += nSold;
    dBuyWeight += Asset.DayTotals().GetBuyAvgPriceDaily({}, Type) * static_cast<double>(std::abs(nBought));
    dSellWeight += Asset.DayTotals().GetSellAvgPriceDaily({}, Type) * static_cast<double>(std::abs(nSold));
    // The consolidated aggregate sums the brokerage of what is open, the intraday one that of
    // today.
    rec.dCurBrokerage += Type == ptConsolidated ? Asset.Trades().OpenBrokerage() : Asset.Trades().TodayBrokerage();
  }

  TAccPositionRec Finish() {
    // Tests the absolute sum, not the signed one: long 100 and short 100 net to 0 but still have
    // an average price. Only a group with nothing open gets 0.
    rec.dOpenAvgPrice = dAbsOpen == 0 ? 0 : dOpenWeight / dAbsOpen;
    // Without purchases the weight is 0 and so is the average, which avoids a division by zero.
    // Bought 100 at 10 and 300 at 12: 4600 / 400 = 11.5. Sales work alike.
    rec.dBuyAvgDaily = dBuyWeight == 0 ? 0 : dBuyWeight / static_cast<double>(std::abs(rec.nBuyQtdDaily));
    rec.dSellAvgDaily = dSellWeight == 0 ? 0 : dSellWeight / static_cast<double>(std::abs(rec.nSellQtdDaily));
    return rec;
  }
};

}  // namespace

// Group assets.

TWalletGroupAsset::TWalletGroupAsset(const std::string& a_strGroupID, const TAssetIdentifier& a_AssetID)
    : m_strGroupID(a_strGroupID),
      m_AssetID(a_AssetID),
      m_strGridKey(a_strGroupID + "_" + a_AssetID.ToString()),
      m_thrUpdateOpenPos(
          "TWalletGroupAsset.m_thrUpdateOpenPos -> UpdateOpenPosition", [this] { UpdateOpenPosition(); }, true) {
  m_thrUpdateOpenPos.SetInterval(100);
}

// Assigning by wallet id replaces an earlier entry, so adding the same wallet again does not count
// it twice.
void TWalletGroupAsset::AddWalletAsset(TRoteamentoWalletAsset* waAsset) {
  if (!waAsset) return;
  m_dctWalletAsset[waAsset->GetAccountDesc().nWalletID] = waAsset;
  UpdateOpenPosition();
}

void TWalletGroupAsset::RemoveWalletAsset(TRoteamentoWalletAsset* waAsset) {
  // Reads the description, so the wallet asset must still exist. Call RemoveWallet when it may be
  // gone.
  if (waAsset) RemoveWallet(waAsset->GetAccountDesc().nWalletID);
}

void TWalletGroupAsset::RemoveWallet(std::int64_t nWalletID) {
  // The entry is erased before the rebuild, which then never touches the removed wallet asset. An
  // unknown id costs no rebuild.
  if (m_dctWalletAsset.erase(nWalletID) != 0) UpdateOpenPosition();
}

// Starts from zero each time instead of applying differences, so no error builds up. It
// dereferences every stored pointer, and one freed wallet asset left in the map would break it.
void TWalletGroupAsset::UpdateOpenPosition() {
  TAggregate consolidated;
  TAggregate intraday;
  std::int32_t nOpen = 0;
  for (const auto& [walletID, asset] : m_dctWalletAsset) {
    consolidated.Add(*asset, ptConsolidated);
    intraday.Add(*asset, ptIntraday);
    if (asset->GetQtdOpenPosition(ptUndefined) != 0) ++nOpen;
  }
  m_ConsolidatedPosition = consolidated.Finish();
  m_IntradayPosition = intraday.Finish();
  m_nQtdAssetsOpen = nOpen;
  m_nQtdAssets = static_cast<std::int32_t>(m_dctWalletAsset.size());
}

void TWalletGroupAsset::DateChanged() { m_thrUpdateOpenPos.Invoke(false); }

// The map is ordered by wallet id, so the first asset is that of the lowest id. It can change when
// a wallet joins or leaves. The getters below assume that wallets holding the same asset agree on
// these answers.
TRoteamentoWalletAsset* TWalletGroupAsset::First() const {
  return m_dctWalletAsset.empty() ? nullptr : m_dctWalletAsset.begin()->second;
}

bool TWalletGroupAsset::IsCollateral() const {
  const TRoteamentoWalletAsset* first = First();
  return first && first->Kind().GetIsCollateral();
}

std::string TWalletGroupAsset::CurrencyCode() const {
  TRoteamentoWalletAsset* first = First();
  return first ? first->GetCurrencyCode() : std::string();
}

bool TWalletGroupAsset::IsCriptoFuture() const {
  const TRoteamentoWalletAsset* first = First();
  return first && first->Kind().GetIsCriptoFuture();
}

bool TWalletGroupAsset::IsCripto() const {
  const TRoteamentoWalletAsset* first = First();
  return first && first->Kind().GetIsCripto();
}

std::string TWalletGroupAsset::CurrencyAssetCode() const {
  const TRoteamentoWalletAsset* first = First();
  return first ? first->Kind().GetCurrencyAssetCode() : std::string();
}

TAsset* TWalletGroupAsset::Asset() const {
  const TRoteamentoWalletAsset* first = First();
  return first ? first->Asset() : nullptr;
}

double TWalletGroupAsset::CurrentClose() const {
  TRoteamentoWalletAsset* first = First();
  return first ? first->GetCurrentClose() : 0;
}

// Group positions.

TWalletGroupPosition::TWalletGroupPosition(const std::string& strGroupID)
    : m_strGroupID(strGroupID), m_strGroupName(strGroupID) {}

void TWalletGroupPosition::AddWalletPosition(TWalletPosition* wpPosition) {
  if (!wpPosition) return;
  m_dctWalletPosition[wpPosition->WalletID()] = wpPosition;
  for (const auto& asset : wpPosition->AssetValues()) {
    auto* walletAsset = static_cast<TRoteamentoWalletAsset*>(asset.get());
    const std::string key = walletAsset->AssetID().ToString();
    // The index operator inserts an empty pointer for a new key, which the next line fills.
    auto& groupAsset = m_dctGroupAsset[key];
    if (!groupAsset) groupAsset = std::make_unique<TWalletGroupAsset>(m_strGroupID, walletAsset->AssetID());
    groupAsset->AddWalletAsset(walletAsset);
  }
}

// Every group asset lets go of the wallet, also one whose wallet asset the wallet has freed already.
void TWalletGroupPosition::RemoveWalletPosition(TWalletPosition* wpPosition) {
  if (!wpPosition) return;
  const auto found = m_dctWalletPosition.find(wpPosition->WalletID());
  // Compares the pointer too: if another wallet object has taken over the same id, its entries
  // stay in place.
  if (found == m_dctWalletPosition.end() || found->second != wpPosition) return;
  for (const auto& [key, groupAsset] : m_dctGroupAsset) groupAsset->RemoveWallet(wpPosition->WalletID());
  m_dctWalletPosition.erase(found);
}

TWalletGroupAsset* TWalletGroupPosition::GetGroupAsset(const std::string& strAssetKey) const {
  const auto found = m_dctGroupAsset.find(strAssetKey);
  return found == m_dctGroupAsset.end() ? nullptr : found->second.get();
}

std::int32_t TWalletGroupPosition::BrokerID() const {
  return m_dctWalletPosition.empty() ? -1 : m_dctWalletPosition.begin()->second->BrokerID();
}

std::string TWalletGroupPosition::Account() const {
  return m_dctWalletPosition.empty() ? std::string() : m_dctWalletPosition.begin()->second->Account();
}

// The groups.

TWalletGroupPosition* TWalletGroup::GetGroupPosition(const std::string& strGroupID) const {
  const auto found = m_dctGroupPosition.find(strGroupID);
  return found == m_dctGroupPosition.end() ? nullptr : found->second.get();
}

// A wallet whose definition changed may still sit in the group of its earlier id: every group lets go of it.
void TWalletGroup::Remove(TWalletPosition* wpPosition) {
  if (!wpPosition) return;
  for (const auto& [groupID, group] : m_dctGroupPosition) group->RemoveWalletPosition(wpPosition);
}

// Files the wallet under its present group id, and a wallet without one is skipped. It does not
// take the wallet out of an earlier group; Remove does that.
void TWalletGroup::WalletPositionChange(const TAccountDescription& /*AccDesc*/, TWalletPosition* Wallet,
                                        TRoteamentoWalletAsset* /*WalletAsset*/) {
  if (!Wallet) return;
  const std::string groupID = Wallet->GetGroupID();
  if (groupID.empty()) return;
  auto& group = m_dctGroupPosition[groupID];
  if (!group) group = std::make_unique<TWalletGroupPosition>(groupID);
  group->AddWalletPosition(Wallet);
}

}  // namespace velmar
