// The favourite strategies of the user: the list, its toggle and Favorites.dat under the user folder, read once after
// the wallet manager is created and written whole after each change and when the manager goes. Part of the wallet
// manager that owns it, on the connector thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/routing/copy_strategy_records.h"
#include "platform/bytes.h"

namespace velmar {

class TWalletManager;

class TWalletFavorites {
 public:
  explicit TWalletFavorites(TWalletManager& Manager) : m_Manager(Manager) {}
  TWalletFavorites(const TWalletFavorites&) = delete;
  TWalletFavorites& operator=(const TWalletFavorites&) = delete;

  const std::vector<FavoriteStrat>& Favorites() const { return m_lstFavorites; }
  // Adds the strategy, or takes it out when it is there; saves the file and tells the manager's window.
  bool SendFavoriteWallet(std::int32_t nBrokerID, std::int64_t nUserID, std::int64_t nWalletID,
                          std::int64_t nInstanceID, const std::string& strAccountID,
                          const std::string& strSubAccountID);
  bool IsFavorite(std::int32_t nBrokerID, std::int64_t nUserID, std::int64_t nWalletID, std::int64_t nInstanceID) const;
  void Clear() { m_lstFavorites.clear(); }

  void SaveFavoritesToFile();
  void LoadFavoritesFromFile();
  // The whole of Favorites.dat. A damaged file is logged and gives what was read before the damage.
  static std::vector<FavoriteStrat> ReadFavoritesFile(TByteSpan File);

 private:
  TWalletManager& m_Manager;  // the owner
  std::vector<FavoriteStrat> m_lstFavorites;
};

}  // namespace velmar
