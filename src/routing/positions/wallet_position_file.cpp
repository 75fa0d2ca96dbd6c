// The wallet's record in the wallet file, version 12. Stored files rely on every quirk of this layout.
#include "core/byte_writer.h"
#include "core/sectioned_binary.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

// Sets the text form for the whole record: each string below goes through here, so a change of
// encoding would affect them all.
void String(TByteWriter& Writer, const std::string& text) { Write7BitString(Writer, text, TTextEncoding::Utf16); }

// Lists are counted; asset-class lists go without their keys, which the reader takes from their first items.
void AssetClassLists(TByteWriter& Writer, const TAssetClassLists* Lists) {
  // A null pointer is written as a count of 0, the same as an empty set of lists. One class with
  // two tickers gives 1, then 2, then two entries of exchange, ticker and type.
  Writer.Int32(Lists ? static_cast<std::int32_t>(Lists->size()) : 0);
  if (!Lists) return;
  for (const auto& [type, entries] : *Lists) {
    Writer.Int32(static_cast<std::int32_t>(entries.size()));
    for (const TradedAssetRec& entry : entries) {
      Writer.Byte(entry.nBolsa);
      String(Writer, entry.strTicker);
      Writer.Byte(Ord(entry.actType));
    }
  }
}

}  // namespace

// Fields carry no names or tags, so a reader knows them only by position. Adding, dropping or
// moving one write shifts everything after it, and the reader must change in step.
void TWalletPosition::SaveToFile(TByteWriter& Writer) const {
  Writer.Int64(m_CopyFields.InstanceID());
  Writer.Int64(m_nWalletID);
  String(Writer, m_strWalletName);
  String(Writer, m_strStrategyName);
  // Enumerations are stored by their ordinal here and below, so renumbering their values would
  // change the meaning of files already written.
  Writer.Byte(Ord(m_wtWalletType));
  Writer.Int64(m_nUserID);
  Writer.Int32(m_nCorretora);
  String(Writer, m_strAccount);
  String(Writer, m_strSubAccount);
  Writer.Double(m_CopySettings.FinancialTotal());
  Writer.Double(m_CopySettings.MarginFutures());
  Writer.Double(m_CopySettings.MarginSpot());
  Writer.Double(m_CopySettings.MarginOptions());
  Writer.DateTime(m_CopySettings.StartOperation());
  Writer.DateTime(m_CopySettings.EndOperation());
  Writer.Boolean(m_bAllowSpot);
  Writer.Boolean(m_bAllowFuture);
  Writer.Boolean(m_bAllowOptions);
  Writer.Boolean(m_bAllowOptionSell);
  Writer.Boolean(m_CopyFields.Visible());
  Writer.Boolean(m_CopyFields.Enabled());
  // Chat ids keep their low 32 bits.
  Writer.Int32(static_cast<std::int32_t>(m_CopyFields.ChatID()));
  // Narrowed like the id above: 4294967301 is stored as 5, and 3000000000 comes back as a negative
  // number if read as a signed value.
  Writer.Int32(static_cast<std::int32_t>(m_CopyFields.ChatAdminID()));
  Writer.Double(m_CopyFields.FollowCost());
  Writer.Int32(m_CopyFields.MaxFollowers());
  Writer.Double(m_CopyFields.RecommendedFinancial());
  Writer.Double(m_CopyFields.MinimumFinancial());
  Writer.Double(m_CopyFields.TotalFollowersMultp());
  Writer.Double(m_CopyFields.TotalInvertedFollowersMultp());
  String(Writer, m_CopyFields.WalletDesc());
  AssetClassLists(Writer, m_AllowedAssets.TypeAssets());
  // The count goes first, since nothing marks the end of the list.
  Writer.Int32(static_cast<std::int32_t>(m_AllowedAssets.AllowedBrokers().size()));
  for (const std::int32_t nBroker : m_AllowedAssets.AllowedBrokers()) Writer.Int32(nBroker);
  Writer.Int64(m_CopyFields.SignalUserID());
  Writer.Int64(m_CopyFields.SignalWalletID());
  Writer.Int32(m_CopyFields.SignalBrokerID());
  String(Writer, m_CopyFields.SignalAccountID());
  String(Writer, m_CopyFields.SignalSubAccountID());
  Writer.Byte(Ord(m_CopyFields.CopyStatus()));
  Writer.Byte(m_CopyFields.Currency());
  // The total loss limit is not among these limits but near the end of the record; grouping them
  // would break the layout.
  Writer.Double(m_CopySettings.DailyLossLimit());
  Writer.Double(m_CopySettings.MonthlyLossLimit());
  Writer.Double(m_CopySettings.DailyGainLimit());
  Writer.Double(m_CopySettings.DailyDrawdown());
  Writer.Double(m_CopySettings.MonthlyDrawdown());
  Writer.Double(m_CopySettings.Multiplier());
  Writer.Byte(Ord(m_CopySettings.EntryStrategy()));
  Writer.Double(m_CopySettings.EntrySpread());
  Writer.Int32(m_CopySettings.EntrySpreadTimer());
  Writer.Byte(Ord(m_CopySettings.OutStrategy()));
  Writer.Double(m_CopySettings.OutSpread());
  Writer.Int32(m_CopySettings.OutSpreadTimer());
  Writer.Boolean(m_CopySettings.CopyWhenFollow());
  Writer.Boolean(m_CopySettings.FollowInverted());
  // The slot of the start-on-follow flag, which the wallet does not keep.
  Writer.Boolean(false);
  String(Writer, m_strTitular);
  Writer.Boolean(m_Flags.FromThisLicense());
  // These spread fields stand apart from the entry and exit spreads above, and their place is
  // equally fixed.
  Writer.Boolean(m_CopySettings.MaxSpreadEnabled());
  Writer.Byte(Ord(m_CopySettings.TickSpreadType()));
  Writer.Int32(m_CopySettings.MaxSpreadValue());
  Writer.Double(m_CopySettings.TotalLossLimit());
  // The last part of the record: a 32-bit count, then one byte for each group.
  Writer.Int32(static_cast<std::int32_t>(m_AllowedAssets.AssetGroups().size()));
  for (const TBrivantoType group : m_AllowedAssets.AssetGroups()) Writer.Byte(Ord(group));
}

}  // namespace velmar
