// A broker's files: the broker file, with the broker's identity, definition, permissions and the list of its
// accounts, and the account file, with each account's orders of the day. Connector thread, under the engine lock;
// only the accounts of a large broker file are created on workers of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmar {

class TByteReader;
class TCorretora;
class TRoteamentoAccount;
class TSectionedBinaryReader;
class TVelmarFileHelper;

class TBrokerFiles {
 public:
  explicit TBrokerFiles(TCorretora& Broker);
  // The accounts loaded from the file go while the rest of the broker, which they may still read, is whole.
  ~TBrokerFiles();
  TBrokerFiles(const TBrokerFiles&) = delete;
  TBrokerFiles& operator=(const TBrokerFiles&) = delete;

  void SaveBroker();
  void SaveToFile() const;
  void LoadFromFile();
  void SaveAccountsToFile();
  bool LoadAccountsFromFile();
  // The accounts that the broker file named join the broker's accounts, with their orders.
  void PopulateDictionaryWithLoadedAccountsFromFile();
  void LoadAccountFileOffsets();
  void LoadAccountOrdersFromFile(TRoteamentoAccount& Account);
  void RemoveFile() const;
  void RemoveAccountFile(const std::string& strAcc);
  // The account file's place of each account's orders, as the last reading or writing left it.
  const std::unordered_map<std::string, std::int64_t>& FileAccounts() const { return m_dctFileAccounts; }
  const std::vector<std::unique_ptr<TRoteamentoAccount>>* AccountsLoadedFromFile() const {
    return m_lstAccountsLoadedFromFile.get();
  }
  std::string BrokerFileName() const;
  std::string AccountsFileName() const;

 private:
  struct TAccountWorkload;
  void ReadBrokerFile(TByteReader& in, std::int32_t nVersion);
  void ReadFileAccounts(TByteReader& in, std::int32_t nVersion);
  std::vector<std::unique_ptr<TRoteamentoAccount>> CreateAccountsInParallel(std::vector<TAccountWorkload>& lstWork);
  std::unique_ptr<TRoteamentoAccount> CreateFileAccount(TAccountWorkload& Work);
  void LogLoadedBroker(std::int32_t nVersion) const;
  TVelmarFileHelper& AccountsFile();
  // Reads the broker id and account id of the section that the reader entered, and remembers where the orders start.
  std::string EnterAccountSection(TSectionedBinaryReader& in);
  void CopyAccountsFileToErrorFolder() const;

  TCorretora& m_Corretora;                                          // the owner
  std::unordered_map<std::string, std::int64_t> m_dctFileAccounts;  // account id to its place in the account file
  std::unique_ptr<std::vector<std::unique_ptr<TRoteamentoAccount>>> m_lstAccountsLoadedFromFile;
  std::unique_ptr<TVelmarFileHelper> m_pfhAccountsFile;  // the account file in memory, from its first reading
};

}  // namespace velmar
