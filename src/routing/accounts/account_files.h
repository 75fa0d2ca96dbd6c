// The order and trade files of an account, for the account that owns this concern: today's orders in the account's
// section of the broker's accounts file, its trades in a file of its own, the older per-account order and trade files
// that are still read, and whether the account's files may be written at all. Connector thread, inside the broker's
// saving and loading; the broker's loader threads load the account while they build it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/routing/position_records.h"

namespace velmar {

class TByteReader;
class TRoteamentoAccount;
class TSectionedBinaryWriter;

class TAccountFiles {
 public:
  // The field of the account that the files write and that its other concerns read and write too.
  struct TAccountFields {
    std::uint32_t& nChecksum;
  };

  TAccountFiles(TRoteamentoAccount& Account, const TAccountFields& Fields) : m_Account(Account), m_Fields(Fields) {}
  TAccountFiles(const TAccountFiles&) = delete;
  TAccountFiles& operator=(const TAccountFiles&) = delete;

  // Whether the account's files may be written; the broker and the routing notices clear it.
  bool CanSave() const { return m_bCanSave; }
  void SetCanSave(bool Value) { m_bCanSave = Value; }

  // Today's orders in the account's section of the broker's accounts file, the trades in a file of their own; the
  // older per-account order and trade files are still read.
  void SaveAccount(TSectionedBinaryWriter& Writer);
  void SaveAccountFiles(TSectionedBinaryWriter& Writer);
  void SaveOrdersToStream(TSectionedBinaryWriter& Writer) const;
  void SaveTrades() const;
  void LoadFromFile(bool bLoadOrders);
  void LoadOrdersFromFile();
  void LoadOrdersFromFileV1(const std::string& strPath);
  void LoadOrdersFromFileV2(const std::string& strPath);
  // The stream stands at the version field of the account's section.
  void LoadOrdersFromStreamV2(TByteReader& Stream);
  void LoadTradesFromFile();
  // Each answers the trades read, none when nothing could be read.
  std::vector<PositionTradeRec> LoadTradesFromFilePath(const std::string& strPath);
  std::vector<PositionTradeRec> LoadTradesFromFileV1(const std::string& strPath);
  // "<data>/roteamento/<broker>_<account><ending>", the account id escaped.
  std::string AccountFilePath(std::string_view strEnding) const;

 private:
  void ReadOrdersSection(TByteReader& Stream);
  void ClearOldOrdersAfterLoad(std::string_view strRemoveHead);

  TRoteamentoAccount& m_Account;  // the owner
  TAccountFields m_Fields;
  bool m_bCanSave = true;
};

}  // namespace velmar
