// The wallet manager's Position.dat: one definition per wallet of the user, in the format of its version.
#include "routing/manager/wallets/wallet_file.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "core/sectioned_binary.h"
#include "logging/log.h"
#include "platform/number_text.h"
#include "routing/manager/wallets/wallet_file_sections.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

using namespace wallet_files;

// Saving stamps this version into the file's frame and loading dispatches on it: 0 and 1 have
// layouts of their own, 2 to 12 share one reader, and a higher number is refused. No read call
// names its field, so the order of the reads is the layout. A new field needs a higher number
// here, a version test at its place in LoadFromFileV2To12, and the same place in what the wallet's
// SaveToFile writes.
constexpr std::uint8_t c_nPositionFileVersion = 12;

std::string PositionFileName() { return WalletsFolder() + "Position.dat"; }

// A number stored as text; the empty text stands for 0.
std::int64_t DecimalText(TSectionedBinaryReader& In) {
  const std::string text = In.String();
  // The empty text is caught before the conversion: "" gives 0, "1052" gives 1052.
  return text.empty() ? 0 : StrToInt64(text);
}

// The key of each class list is not stored: a list belongs to the class of its first item, and an empty one is
// dropped.
TAssetClassLists ReadAssetClassLists(TSectionedBinaryReader& In) {
  // The layout is a count of lists, then for each list a count of items and the items themselves.
  // A count of zero or less skips its loop, so nothing more is read for it.
  TAssetClassLists lists;
  const std::int32_t nLists = In.Int32();
  for (std::int32_t i = 0; i < nLists; ++i) {
    std::vector<TradedAssetRec> items;
    const std::int32_t nItems = In.Int32();
    for (std::int32_t j = 0; j < nItems; ++j) {
      TradedAssetRec item;
      item.nBolsa = In.Byte();
      item.strTicker = In.String();
      item.actType = static_cast<TAssetClassType>(In.Byte());
      items.push_back(std::move(item));
    }
    // The front item alone decides the class: items of classes 1, 1 and 2 all go under 1. A later
    // list of the same class replaces the earlier one.
    if (!items.empty()) lists.insert_or_assign(items.front().actType, std::move(items));
  }
  return lists;
}

// A count and then that many 32-bit ids; file order and duplicates are kept.
std::vector<std::int32_t> ReadBrokerList(TSectionedBinaryReader& In) {
  std::vector<std::int32_t> brokers;
  const std::int32_t nCount = In.Int32();
  for (std::int32_t i = 0; i < nCount; ++i) brokers.push_back(In.Int32());
  return brokers;
}

// Framed like the broker list, but with one byte per entry. Only a version 12 record holds it, as
// its last field.
std::vector<TBrivantoType> ReadAssetGroups(TSectionedBinaryReader& In) {
  std::vector<TBrivantoType> groups;
  const std::int32_t nCount = In.Int32();
  for (std::int32_t i = 0; i < nCount; ++i) groups.push_back(static_cast<TBrivantoType>(In.Byte()));
  return groups;
}

// The wallet's identity as versions 0 and 1 begin: 32-bit wallet ids and user ids as decimal texts.
void ReadFirstIdentity(TSectionedBinaryReader& In, TNewWallet& W) {
  W.nWalletID = In.Int32();
  W.strWalletName = In.String();
  W.wtWallet = static_cast<TWalletType>(In.Byte());
  W.nUserID = DecimalText(In);
  W.nBrokerID = In.Int32();
  W.strAccountID = In.String();
  W.strSubAccountID = In.String();
}

// Version 1 and versions 2 to 12 both read these six doubles through here, so a change of order
// would shift both layouts. Version 0 stores only two of the limits and reads them itself.
void ReadLimits(TSectionedBinaryReader& In, TNewWallet& W) {
  W.dDailyLossLimit = In.Double();
  W.dMonthlyLossLimit = In.Double();
  W.dDailyGainLimit = In.Double();
  W.dDailyDrawdown = In.Double();
  W.dMonthlyDrawdown = In.Double();
  W.dMultiplier = In.Double();
}

// Entry and exit each take a strategy byte, a spread and a timer, and the two follow flags close
// the block. It is shared by version 1 and versions 2 to 12.
void ReadCopyOrders(TSectionedBinaryReader& In, TNewWallet& W) {
  W.cosEntryStrategy = static_cast<TCopyOrderStrategy>(In.Byte());
  W.dEntrySpread = In.Double();
  W.nEntrySpreadTimer = In.Int32();
  W.cosOutStrategy = static_cast<TCopyOrderStrategy>(In.Byte());
  W.dOutSpread = In.Double();
  W.nOutSpreadTimer = In.Int32();
  W.bCopyWhenFollow = In.Boolean();
  W.bFollowInverted = In.Boolean();
}

// Every reader starts from a cleared record and ends it as one that no server message sent.
TNewWallet NewRecord() {
  TNewWallet W;
  // Clearing comes before the first read, so a field that the stored version lacks keeps its
  // cleared value instead of an undefined one.
  W.Clear();
  return W;
}

// The record is passed by value: callers move theirs in and the return moves it out again.
TNewWallet Finished(TNewWallet W) {
  W.nMessageID = 0;
  W.bDelete = false;
  return W;
}

}  // namespace

// There is no try here or in LoadFromFileV1. An exception passes through ReadWalletRecord and
// ReadPositionFile up to the guard in ReadWalletFileBytes, which logs it and ends the reading.
std::optional<TNewWallet> TWalletFile::LoadFromFileV0(TSectionedBinaryReader& In) {
  TNewWallet W = NewRecord();
  ReadFirstIdentity(In, W);
  W.dDailyLossLimit = In.Double();
  W.dDailyGainLimit = In.Double();
  W.dMarginSpot = In.Double();
  W.dStopEscudo = In.Double();
  W.dtStartOperation = In.Double();
  W.dtEndOperation = In.Double();
  // In this layout the inverted flag stands before the entry spread, while ReadCopyOrders expects
  // it last, so that helper cannot be used here.
  W.bFollowInverted = In.Boolean();
  W.dEntrySpread = In.Double();
  W.nEntrySpreadTimer = In.Int32();
  W.nQtdBMFMini = In.Int64();
  W.nQtdBMFFull = In.Int64();
  return Finished(std::move(W));
}

// After the same identity as version 0 the layout differs: the followed wallet comes next, with
// its user id again as decimal text, and the limits and copy settings use the shared blocks.
std::optional<TNewWallet> TWalletFile::LoadFromFileV1(TSectionedBinaryReader& In) {
  TNewWallet W = NewRecord();
  ReadFirstIdentity(In, W);
  W.nSignalUserID = DecimalText(In);
  W.nSignalWalletID = In.Int32();
  W.wssStatus = static_cast<TWalletRunStatus>(In.Byte());
  W.bVisible = In.Boolean();
  W.bEnabled = In.Boolean();
  W.nChatID = In.Int32();
  W.dCostToFollow = In.Double();
  W.nMaxFollowers = In.Int32();
  W.dRecommendedFinancial = In.Double();
  W.dMinimumFinancial = In.Double();
  W.strWalletDescription = In.String();
  W.pcCurrency = In.Byte();
  ReadLimits(In, W);
  ReadCopyOrders(In, W);
  return Finished(std::move(W));
}

// Versions 2 to 12: each is the one before with fields added.
std::optional<TNewWallet> TWalletFile::LoadFromFileV2To12(TSectionedBinaryReader& In, std::uint8_t nVersion) {
  try {
    // Version 2 still holds 32-bit wallet ids and user ids as text; from 3 on both are 64-bit
    // numbers. A narrow id is widened to 64 bits by the conditional expression.
    const bool bWideIDs = nVersion >= 3;
    TNewWallet W = NewRecord();
    W.nInstanceID = In.Int64();
    W.nWalletID = bWideIDs ? In.Int64() : In.Int32();
    W.strWalletName = In.String();
    if (nVersion >= 6) W.strStrategyName = In.String();
    W.wtWallet = static_cast<TWalletType>(In.Byte());
    W.nUserID = bWideIDs ? In.Int64() : DecimalText(In);
    W.nBrokerID = In.Int32();
    W.strAccountID = In.String();
    W.strSubAccountID = In.String();
    W.dOperationalLimit = In.Double();
    W.dMarginFutures = In.Double();
    W.dMarginSpot = In.Double();
    W.dMarginOptions = In.Double();
    W.dtStartOperation = In.Double();
    W.dtEndOperation = In.Double();
    W.bAllowSpot = In.Boolean();
    W.bAllowFuture = In.Boolean();
    W.bAllowOptions = In.Boolean();
    W.bAllowOptionSell = In.Boolean();
    W.bVisible = In.Boolean();
    W.bEnabled = In.Boolean();
    // Chat ids keep only their low 32 bits in the file.
    W.nChatID = In.Int32();
    if (nVersion >= 5) W.nChatAdminID = In.Int32();
    W.dCostToFollow = In.Double();
    W.nMaxFollowers = In.Int32();
    W.dRecommendedFinancial = In.Double();
    W.dMinimumFinancial = In.Double();
    // Fields were added in the middle of the record too, so each version test must stay at its
    // place: a version 8 record goes from the minimum financial straight to the description.
    if (nVersion >= 9) {
      W.dTotalFollowersMultp = In.Double();
      W.dTotalInvertedFollowersMultp = In.Double();
    }
    W.strWalletDescription = In.String();
    W.dctAssets = ReadAssetClassLists(In);
    W.lstAllowedBrokers = ReadBrokerList(In);
    W.nSignalUserID = bWideIDs ? In.Int64() : DecimalText(In);
    W.nSignalWalletID = bWideIDs ? In.Int64() : In.Int32();
    if (bWideIDs) {
      W.nSignalBrokerID = In.Int32();
      W.strSignalAccountID = In.String();
      W.strSignalSubAccountID = In.String();
    }
    W.wssStatus = static_cast<TWalletRunStatus>(In.Byte());
    W.pcCurrency = In.Byte();
    ReadLimits(In, W);
    ReadCopyOrders(In, W);
    if (nVersion >= 4) W.bPlayOnFollow = In.Boolean();
    if (nVersion >= 7) W.strTitular = In.String();
    if (nVersion >= 8) W.bFromThisLicense = In.Boolean();
    // The tests add up: a version 10 record ends after these three fields, version 11 adds one
    // double, and version 12 adds the asset groups after that.
    if (nVersion >= 10) {
      W.bMaxSpreadEnabled = In.Boolean();
      W.tstTickSpreadType = static_cast<TTickSpreadType>(In.Byte());
      W.nMaxSpreadValue = In.Int32();
    }
    if (nVersion >= 11) W.dTotalLossLimit = In.Double();
    if (nVersion >= 12) W.lstAssetGroups = ReadAssetGroups(In);
    return Finished(std::move(W));
  } catch (const std::exception& error) {
    AppendLogError("TWalletManager.LoadFromFileV{} : Exception={}", nVersion, error.what());
    return std::nullopt;
  }
}

std::optional<TNewWallet> TWalletFile::ReadWalletRecord(TSectionedBinaryReader& In, std::uint8_t nVersion) {
  switch (nVersion) {
    case 0: return LoadFromFileV0(In);
    case 1: return LoadFromFileV1(In);
    // For a version above 12 nothing of the record is read, and the empty result makes
    // ReadPositionFile stop at once.
    default: return nVersion <= c_nPositionFileVersion ? LoadFromFileV2To12(In, nVersion) : std::nullopt;
  }
}

void TWalletFile::SaveToFile() {
  // The count in the frame and the records come from the same map, and the loop must write one
  // record per wallet, since loading takes the count as its number of records.
  WriteWalletFile("SaveToFile", PositionFileName(), m_Manager.Wallets().size(), c_nPositionFileVersion,
                  [&](TSectionedBinaryWriter& out) {
                    for (const auto& [id, wallet] : m_Manager.Wallets()) wallet->SaveToFile(out);
                  });
}

std::vector<TNewWallet> TWalletFile::ReadPositionFile(TByteSpan File) {
  // Declared outside the callback, so the wallets gathered before an exception are still returned.
  std::vector<TNewWallet> wallets;
  ReadWalletFileBytes(
      "LoadFromFile", File, [&](TSectionedBinaryReader& in, std::int32_t nCount, std::uint8_t nVersion) {
        // Every record takes at least a byte, so a damaged count cannot make the loop outrun the file.
        const std::int64_t nRecords = std::min<std::int64_t>(nCount, static_cast<std::int64_t>(in.Remaining()));
        // A count of 1000 with 300 bytes left allows at most 300 tries; a negative count allows
        // none.
        for (std::int64_t i = 0; i < nRecords; ++i) {
          std::optional<TNewWallet> record = ReadWalletRecord(in, nVersion);
          // A record that could not be read leaves the reader somewhere inside it, where no later record begins; and
          // every try after the end would log one more failure.
          if (!record) break;
          // The id is tested only after the whole record has been read, so the reader already
          // stands at the next one.
          if (record->nWalletID != 0) wallets.push_back(std::move(*record));
        }
      });
  return wallets;
}

void TWalletFile::LoadFromFile() {
  ReadWalletFile("LoadFromFile", PositionFileName(), [&](TByteSpan File) {
    // ReadPositionFile returns before the first wallet is created, so damage further on in the
    // file does not keep the wallets read before it from being created.
    for (TNewWallet& wallet : ReadPositionFile(File)) m_Manager.CreateNewWallet(wallet, false);
  });
}

}  // namespace velmar
