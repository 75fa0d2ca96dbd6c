// The user's favourite strategies and Favorites.dat.
#include "routing/manager/wallets/wallet_favorites.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "core/messages.h"
#include "core/safe_post.h"
#include "core/sectioned_binary.h"
#include "logging/log.h"
#include "routing/manager/wallets/wallet_file_sections.h"
#include "routing/manager/wallets/wallet_manager.h"

namespace velmar {
namespace {

using namespace wallet_files;

// Written into each file and also the highest version the reader accepts. A change to the fields
// needs a new number here and a matching branch in ReadFavoritesFile.
constexpr std::uint8_t c_nFavoritesFileVersion = 1;

std::string FavoritesFileName() { return WalletsFolder() + "Favorites.dat"; }

// The order and widths of these fields are the file format: ReadFavoritesFile takes them back in
// the same sequence, so the two must change together.
void WriteFavorite(TSectionedBinaryWriter& Out, const FavoriteStrat& Favorite) {
  Out.Int64(Favorite.nInstanceID);
  Out.Int64(Favorite.nUserID);
  Out.Int64(Favorite.nWalletID);
  Out.Int32(Favorite.nBrokerID);
  Out.String(Favorite.strAccountID);
  Out.String(Favorite.strSubAccountID);
}

}  // namespace

bool TWalletFavorites::SendFavoriteWallet(std::int32_t nBrokerID, std::int64_t nUserID, std::int64_t nWalletID,
                                          std::int64_t nInstanceID, const std::string& strAccountID,
                                          const std::string& strSubAccountID) {
  // For the instance, user and broker only -1 is refused, so 0 passes; a wallet id must be above
  // 0. A refused call leaves the list and the file alone, and true later on means toggled, whether
  // added or removed.
  if (nInstanceID == -1 || nUserID == -1 || nWalletID <= 0 || nBrokerID == -1) {
    AppendLogError("TWalletManager.SendFavoriteWallet : ID inválido : Instance={} UserID={} WalletID={} BrokerID={}",
                   nInstanceID, nUserID, nWalletID, nBrokerID);
    return false;
  }
  FavoriteStrat toggled;
  const auto found = std::ranges::find_if(m_lstFavorites, [&](const FavoriteStrat& favorite) {
    // These four ids make the identity. The account texts are not compared, so a second call with
    // the same ids and another account takes the entry out instead of adding one.
    return favorite.nInstanceID == nInstanceID && favorite.nUserID == nUserID && favorite.nWalletID == nWalletID &&
           favorite.nBrokerID == nBrokerID;
  });
  if (found != m_lstFavorites.end()) {
    // Copied before the erase, which destroys the entry. The message therefore carries the account
    // texts that were stored, not the ones passed in.
    toggled = *found;
    m_lstFavorites.erase(found);
  } else {
    toggled = {.nInstanceID = nInstanceID,
               .nUserID = nUserID,
               .nWalletID = nWalletID,
               .nBrokerID = nBrokerID,
               .strAccountID = strAccountID,
               .strSubAccountID = strSubAccountID};
    m_lstFavorites.push_back(toggled);
  }
  // The list is changed and saved before the message is posted, so whoever handles it finds the
  // new state. The record itself does not say which way the toggle went; IsFavorite does.
  SaveFavoritesToFile();
  SafePostMessage(m_Manager.Handle(), WM_WALLET_UPDATE_FAVORITES, std::move(toggled));
  return true;
}

bool TWalletFavorites::IsFavorite(std::int32_t nBrokerID, std::int64_t nUserID, std::int64_t nWalletID,
                                  std::int64_t nInstanceID) const {
  return std::ranges::any_of(m_lstFavorites, [&](const FavoriteStrat& favorite) {
    // Must match on the same four ids as the toggle, or the answer would disagree with what
    // SendFavoriteWallet does next.
    return favorite.nBrokerID == nBrokerID && favorite.nUserID == nUserID && favorite.nWalletID == nWalletID &&
           favorite.nInstanceID == nInstanceID;
  });
}

void TWalletFavorites::SaveFavoritesToFile() {
  // The count is handed over apart from the entries, and the reader loops by it, so the callback
  // has to write exactly that many.
  WriteWalletFile("SaveFavoritesToFile", FavoritesFileName(), m_lstFavorites.size(), c_nFavoritesFileVersion,
                  [&](TSectionedBinaryWriter& out) {
                    for (const FavoriteStrat& favorite : m_lstFavorites) WriteFavorite(out, favorite);
                  });
}

// Version 0 lacks the two texts; another version has no entries.
std::vector<FavoriteStrat> TWalletFavorites::ReadFavoritesFile(TByteSpan File) {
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
                          // An entry joins the list only after its last field is read, and the
                          // list lives outside the callback, so complete entries survive damage
                          // further on.
                          favorites.push_back(std::move(favorite));
                        }
                      });
  return favorites;
}

void TWalletFavorites::LoadFavoritesFromFile() {
  ReadWalletFile("LoadFavoritesFromFile", FavoritesFileName(), [&](TByteSpan File) {
    // Entries are appended without a check for duplicates, so a second load without Clear would
    // list each favourite twice.
    for (FavoriteStrat& favorite : ReadFavoritesFile(File)) m_lstFavorites.push_back(std::move(favorite));
  });
}

}  // namespace velmar
