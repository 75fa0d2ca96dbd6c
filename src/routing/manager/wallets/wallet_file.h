// Position.dat under the user folder: one definition per wallet of the user, read once after the wallet manager is
// created and written whole when it goes. Positions are not stored: the server sends them again after every start.
// Part of the wallet manager that owns it, on the connector thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/routing/wallet_records.h"
#include "platform/bytes.h"

namespace velmar {

class TSectionedBinaryReader;
class TWalletManager;

class TWalletFile {
 public:
  explicit TWalletFile(TWalletManager& Manager) : m_Manager(Manager) {}
  TWalletFile(const TWalletFile&) = delete;
  TWalletFile& operator=(const TWalletFile&) = delete;

  void SaveToFile();
  // Creates a wallet of each record read.
  void LoadFromFile();
  // One reader per stored version of a wallet record, none for a version above 12. Versions 2 to 12 report their own
  // failure and give no record; the others throw.
  static std::optional<TNewWallet> LoadFromFileV0(TSectionedBinaryReader& In);
  static std::optional<TNewWallet> LoadFromFileV1(TSectionedBinaryReader& In);
  static std::optional<TNewWallet> LoadFromFileV2To12(TSectionedBinaryReader& In, std::uint8_t nVersion);
  static std::optional<TNewWallet> ReadWalletRecord(TSectionedBinaryReader& In, std::uint8_t nVersion);
  // The whole of Position.dat. A damaged file is logged and gives what was read before the damage; wallets of id 0
  // are left out.
  static std::vector<TNewWallet> ReadPositionFile(TByteSpan File);

 private:
  TWalletManager& m_Manager;  // the owner
};

}  // namespace velmar
