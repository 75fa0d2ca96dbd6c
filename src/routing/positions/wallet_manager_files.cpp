// The wallet manager's two files under the user folder: Position.dat with one definition per wallet of the user, and
// Favorites.dat with the favourite strategies. Both are read once after creation and written whole at the end (the
// favourites also after each change). Positions are not stored: the server sends them again after every start.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/guarded.h"
#include "core/sectioned_binary.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "routing/positions/wallet_manager.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

constexpr std::uint8_t c_nPositionFileVersion = 12;
constexpr std::uint8_t c_nFavoritesFileVersion = 1;

std::string WalletsFolder() { return GetUserDirPath() + "roteamento/Wallets/"; }
std::string PositionFileName() { return WalletsFolder() + "Position.dat"; }
std::string FavoritesFileName() { return WalletsFolder() + "Favorites.dat"; }

void SaveWholeFile(const std::string& strPath, const TByteWriter& Content) {
  ForceDirectories(WalletsFolder());
  ReplaceFile(strPath, Content.Written());
}

// A number stored as text; the empty text stands for 0.
std::int64_t DecimalText(TSectionedBinaryReader& In) {
  const std::string text = In.String();
  return text.empty() ? 0 : StrToInt64(text);
}

// The key of each class list is not stored: a list belongs to the class of its first item, and an empty one is
// dropped.
TAssetClassLists ReadAssetClassLists(TSectionedBinaryReader& In) {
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
    if (!items.empty()) lists.insert_or_assign(items.front().actType, std::move(items));
  }
  return lists;
}

std::vector<std::int32_t> ReadBrokerList(TSectionedBinaryReader& In) {
  std::vector<std::int32_t> brokers;
  const std::int32_t nCount = In.Int32();
  for (std::int32_t i = 0; i < nCount; ++i) brokers.push_back(In.Int32());
  return brokers;
}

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

void ReadLimits(TSectionedBinaryReader& In, TNewWallet& W) {
  W.dDailyLossLimit = In.Double();
  W.dMonthlyLossLimit = In.Double();
  W.dDailyGainLimit = In.Double();
  W.dDailyDrawdown = In.Double();
  W.dMonthlyDrawdown = In.Double();
  W.dMultiplier = In.Double();
}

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
  W.Clear();
  return W;
}

TNewWallet Finished(TNewWallet W) {
  W.nMessageID = 0;
  W.bDelete = false;
  return W;
}

void WriteFavorite(TSectionedBinaryWriter& Out, const FavoriteStrat& Favorite) {
  Out.Int64(Favorite.nInstanceID);
  Out.Int64(Favorite.nUserID);
  Out.Int64(Favorite.nWalletID);
  Out.Int32(Favorite.nBrokerID);
  Out.String(Favorite.strAccountID);
  Out.String(Favorite.strSubAccountID);
}

}  // namespace

std::optional<TNewWallet> TWalletManager::LoadFromFileV0(TSectionedBinaryReader& In) {
  TNewWallet W = NewRecord();
  ReadFirstIdentity(In, W);
  W.dDailyLossLimit = In.Double();
  W.dDailyGainLimit = In.Double();
  W.dMarginSpot = In.Double();
  W.dStopEscudo = In.Double();
  W.dtStartOperation = In.Double();
  W.dtEndOperation = In.Double();
  W.bFollowInverted = In.Boolean();
  W.dEntrySpread = In.Double();
  W.nEntrySpreadTimer = In.Int32();
  W.nQtdBMFMini = In.Int64();
  W.nQtdBMFFull = In.Int64();
  return Finished(std::move(W));
}

std::optional<TNewWallet> TWalletManager::LoadFromFileV1(TSectionedBinaryReader& In) {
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
std::optional<TNewWallet> TWalletManager::LoadFromFileV2To12(TSectionedBinaryReader& In, std::uint8_t nVersion) {
  try {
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

std::optional<TNewWallet> TWalletManager::ReadWalletRecord(TSectionedBinaryReader& In, std::uint8_t nVersion) {
  switch (nVersion) {
    case 0: return LoadFromFileV0(In);
    case 1: return LoadFromFileV1(In);
    default: return nVersion <= c_nPositionFileVersion ? LoadFromFileV2To12(In, nVersion) : std::nullopt;
  }
}

namespace {

// Both files: a count and a version, then the entries; the whole written at once. A failure is logged and ends the
// write, and END is logged in every case.
template <class WriteEntries>
void WriteWalletFile(std::string_view strOperation, const std::string& strPath, std::size_t nCount,
                     std::uint8_t nVersion, WriteEntries&& writeEntries) {
  AppendLogRoteamento("TWalletManager.{} : START", strOperation);
  GuardedLog(fmt::format("TWalletManager.{} : ", strOperation), [&] {
    TSectionedBinaryWriter out;
    out.Int32(static_cast<std::int32_t>(nCount));
    out.Byte(nVersion);
    AppendLogRoteamento("TWalletManager.{} : nCount={} nVersion={}", strOperation, nCount, nVersion);
    writeEntries(out);
    SaveWholeFile(strPath, out);
  });
  AppendLogRoteamento("TWalletManager.{} : END", strOperation);
}

// Both files: the count and the version, then the entries. Any exception ends the reading; what was read so far
// stays.
template <class ReadEntries>
void ReadWalletFileBytes(std::string_view strOperation, TByteSpan File, ReadEntries&& readEntries) {
  GuardedLog(fmt::format("TWalletManager.{} : ", strOperation), [&] {
    TSectionedBinaryReader in(File);
    const std::int32_t nCount = in.Int32();
    const std::uint8_t nVersion = in.Byte();
    AppendLogRoteamento("TWalletManager.{} : nCount={} nVersion={}", strOperation, nCount, nVersion);
    readEntries(in, nCount, nVersion);
  });
}

// A missing file is no error.
template <class ReadBytes>
void ReadWalletFile(std::string_view strOperation, const std::string& strPath, ReadBytes&& readBytes) {
  AppendLogRoteamento("TWalletManager.{} : START", strOperation);
  if (FileExists(strPath)) {
    GuardedLog(fmt::format("TWalletManager.{} : ", strOperation), [&] { readBytes(ReadFileBytes(strPath)); });
  }
  AppendLogRoteamento("TWalletManager.{} : END", strOperation);
}

}  // namespace

void TWalletManager::SaveToFile() {
  WriteWalletFile("SaveToFile", PositionFileName(), m_dctWallets.size(), c_nPositionFileVersion,
                  [&](TSectionedBinaryWriter& out) {
                    for (const auto& [id, wallet] : m_dctWallets) wallet->SaveToFile(out);
                  });
}

std::vector<TNewWallet> TWalletManager::ReadPositionFile(TByteSpan File) {
  std::vector<TNewWallet> wallets;
  ReadWalletFileBytes(
      "LoadFromFile", File, [&](TSectionedBinaryReader& in, std::int32_t nCount, std::uint8_t nVersion) {
        // Every record takes at least a byte, so a damaged count cannot make the loop outrun the file.
        const std::int64_t nRecords = std::min<std::int64_t>(nCount, static_cast<std::int64_t>(in.Remaining()));
        for (std::int64_t i = 0; i < nRecords; ++i) {
          std::optional<TNewWallet> record = ReadWalletRecord(in, nVersion);
          // A record that could not be read leaves the reader somewhere inside it, where no later record begins; and
          // every try after the end would log one more failure.
          if (!record) break;
          if (record->nWalletID != 0) wallets.push_back(std::move(*record));
        }
      });
  return wallets;
}

void TWalletManager::LoadFromFile() {
  ReadWalletFile("LoadFromFile", PositionFileName(), [&](TByteSpan File) {
    for (TNewWallet& wallet : ReadPositionFile(File)) CreateNewWallet(wallet, false);
  });
}

void TWalletManager::SaveFavoritesToFile() {
  WriteWalletFile("SaveFavoritesToFile", FavoritesFileName(), m_lstFavorites.size(), c_nFavoritesFileVersion,
                  [&](TSectionedBinaryWriter& out) {
                    for (const FavoriteStrat& favorite : m_lstFavorites) WriteFavorite(out, favorite);
                  });
}

// Version 0 lacks the two texts; another version has no entries.
std::vector<FavoriteStrat> TWalletManager::ReadFavoritesFile(TByteSpan File) {
  std::vector<FavoriteStrat> favorites;
  ReadWalletFileBytes("LoadFavoritesFromFile", File,
                      [&](TSectionedBinaryReader& in, std::int32_t nCount, std::uint8_t nVersion) {
                        for (std::int32_t i = 0; i < nCount && nVersion <= c_nFavoritesFileVersion; ++i) {
                          FavoriteStrat favorite;
                          favorite.nInstanceID = in.Int64();
                          favorite.nUserID = in.Int64();
                          favorite.nWalletID = in.Int64();
                          favorite.nBrokerID = in.Int32();
                          if (nVersion == 1) {
                            favorite.strAccountID = in.String();
                            favorite.strSubAccountID = in.String();
                          }
                          favorites.push_back(std::move(favorite));
                        }
                      });
  return favorites;
}

void TWalletManager::LoadFavoritesFromFile() {
  ReadWalletFile("LoadFavoritesFromFile", FavoritesFileName(), [&](TByteSpan File) {
    for (FavoriteStrat& favorite : ReadFavoritesFile(File)) m_lstFavorites.push_back(std::move(favorite));
  });
}

}  // namespace velmar
