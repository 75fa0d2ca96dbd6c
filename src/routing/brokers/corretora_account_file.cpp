// The account file: one section per account, in the order of the broker's account map, with the account's orders of
// the day. It is read into memory once, and each account's orders are found through the map of their places.
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "core/guarded.h"
#include "core/sectioned_binary.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/broker_file_names.h"
#include "routing/brokers/corretora.h"

namespace velmar {
namespace {

// The piece size, in bytes, in which SaveAccountsToFile writes: contents of 100,000 bytes go out
// as three pieces of 32,768 and one of 1,696.
constexpr std::size_t c_nAccountFileBuffer = 32'768;
// The account id at the start of an account's section.
constexpr TTextForm c_SectionAccountID = Str16;
// Five seconds in nanoseconds, the unit of ElapsedNanos; a faster population leaves no performance
// entry.
constexpr std::int64_t c_nSlowPopulateNs = 5'000'000'000;

}  // namespace

// The account file.

void TCorretora::SaveBroker() {
  // The flag holds back the broker file only; SaveAccountsToFile runs whatever its value.
  if (m_bCanSave) SaveToFile();
  SaveAccountsToFile();
}

void TCorretora::SaveAccountsToFile() {
  // The remembered places belong to the file as it was last read, so they are dropped before its
  // contents can change. The empty map makes UpdateAccountList index the file again before it
  // loads the orders of a new account.
  m_dctFileAccounts.clear();
  if (m_Accounts.AccountItems().Count() == 0) {
    m_pfhAccountsFile.reset();
    return;
  }
  const std::string path = AccountsFileName();
  const std::string temporary = path + ".temp";
  try {
    // The sections are built in memory first, so an account that throws while it is saved leaves
    // the disk untouched.
    TSectionedBinaryWriter writer;
    for (const auto& account : m_Accounts.AccountItems().Values()) account->SaveAccount(writer);
    // The orders that the last save or load left need neither a rewrite nor the wait for the disk.
    if (!FileHolds(path, writer.Written())) {
      {
        // This block ends before the rename, so the temporary file is closed by then. It lies
        // beside the target, under the same name plus ".temp".
        TFile output(temporary, TFileMode::fmCreate, TFileShare::fsExclusive);
        AppendLogRoteamento("TCorretora.SaveAccountsToFile: Creating file {}", temporary);
        for (TByteSpan rest = writer.Written(); !rest.empty();) {
          const std::size_t chunk = std::min(rest.size(), c_nAccountFileBuffer);
          output.Write(rest.first(chunk));
          rest = rest.subspan(chunk);
        }
        output.Flush();
        AppendLogRoteamento("TCorretora.SaveAccountsToFile: Flushing {}", path);
      }
      // The rename replaces the old file in one step: deleting it first would leave none to a kill in between.
      if (!RenameFile(temporary, path)) {
        throw EFCreateError(
            fmt::format("Cannot rename \"{}\" to \"{}\". {}", temporary, path, std::generic_category().message(errno)));
      }
    }
  } catch (...) {
    // The exception ends here and the caller gets no sign of it; the temporary file is then
    // removed. Unwinding has already left the block of the output file, so it is closed before the
    // delete.
    TExceptionObject::SilentException(this, fmt::format("TCorretora.SaveAccountsToFile: Broker={} ERROR=\"{}\"",
                                                        m_nCorretoraID, CurrentExceptionMessage()));
    DeleteFile(temporary);
  }
  // Lets go of the contents read before the save, so that the next AccountsFile() opens the file
  // anew.
  m_pfhAccountsFile.reset();
}

void TCorretora::PopulateDictionaryWithLoadedAccountsFromFile() {
  // The list is released at the end of the first run, so a second call stops here and loads
  // nothing.
  if (!m_lstAccountsLoadedFromFile) return;
  const TStopwatch watch;
  // Without the account file each account reads the order files of its own that older versions left.
  if (!LoadAccountsFromFile()) {
    // LoadAccountsFromFile may have failed after it moved some accounts into the map. Their
    // entries are null by now, so the loop takes only the rest.
    for (auto& account : *m_lstAccountsLoadedFromFile) {
      // A second entry of one account is dropped, not loaded again.
      if (!account || m_Accounts.FindAccount(account->AccountID())) continue;
      TRoteamentoAccount& loaded = *m_Accounts.AddAccountToDictionary(std::move(account), false, false);
      // True is passed on this path, where no account file gave the orders; LoadAccountsFromFile
      // passes false.
      loaded.LoadFromFile(true);
      loaded.SubAccounts().PopulateDictionaryWithLoadedSubAccountsFromFile();
    }
  }
  m_lstAccountsLoadedFromFile.reset();
  if (const std::int64_t elapsed = watch.ElapsedNanos(); elapsed > c_nSlowPopulateNs) {
    AppendLogPerformance("TCorretora.PopulateDictionaryWithLoadedAccountsFromFile", PerformanceLogType::pltRoteamento,
                         elapsed);
  }
}

TVelmarFileHelper& TCorretora::AccountsFile() {
  const std::string path = AccountsFileName();
  // One helper serves successive calls until a save drops it or the file's name changes, so
  // loading many accounts does not reopen the file for each. The returned reference dies with the
  // helper and must not be held across a save.
  if (!m_pfhAccountsFile || m_pfhAccountsFile->FileName() != path) {
    m_pfhAccountsFile = std::make_unique<TVelmarFileHelper>(path, false);
  }
  return *m_pfhAccountsFile;
}

std::string TCorretora::EnterAccountSection(TSectionedBinaryReader& in) {
  // The fields must be read in this order, directly after BeginRead. The stored place is the
  // position just past the account id, where LoadOrdersFromStreamV2 starts, and not the start of
  // the section. If an account had two sections, the later place would replace the earlier one.
  in.Int32();  // the broker id, which the file's name already gives
  std::string accountID = in.Text(c_SectionAccountID);
  m_dctFileAccounts[accountID] = static_cast<std::int64_t>(in.Position());
  return accountID;
}

bool TCorretora::LoadAccountsFromFile() {
  m_dctFileAccounts.clear();
  const std::string path = AccountsFileName();
  // False, here or after an exception, sends the caller to the order files of the single accounts.
  // An empty file or a section that fails still counts as loaded and returns true.
  if (!FileExists(path)) {
    AppendLogRoteamento("TCorretora.LoadAccountsFromFile: File {} does not exist", path);
    return false;
  }
  try {
    AppendLogRoteamento("TCorretora.LoadAccountsFromFile: Loading accounts from file {}", path);
    m_pfhAccountsFile = std::make_unique<TVelmarFileHelper>(path, false);
    std::size_t fromBrokerFile = 0;
    if (m_lstAccountsLoadedFromFile) {
      fromBrokerFile = m_lstAccountsLoadedFromFile->size();
      // The accounts of the broker file enter the map before the sections are read, because a
      // section's orders go only to an account that FindAccount already knows.
      for (auto& account : *m_lstAccountsLoadedFromFile) {
        // A second entry of one account is dropped, not loaded again.
        if (!account || m_Accounts.FindAccount(account->AccountID())) continue;
        TRoteamentoAccount& loaded = *m_Accounts.AddAccountToDictionary(std::move(account), false, false);
        loaded.LoadFromFile(false);
        loaded.SubAccounts().PopulateDictionaryWithLoadedSubAccountsFromFile();
      }
    }
    std::size_t loaded = 0;
    TSectionedBinaryReader& in = m_pfhAccountsFile->Reader();
    const std::size_t size = m_pfhAccountsFile->StreamMem().size();
    if (size == 0) {
      AppendLogRoteamento("TCorretora.LoadAccountsFromFile: File is empty {}", path);
    } else {
      in.Seek(0);
      // The loop ends when a pass leaves the reader where it was, which would otherwise repeat
      // forever. SIZE_MAX differs from the start position 0, so the first pass runs.
      std::size_t last = SIZE_MAX;
      while (in.Position() != last && in.Position() < size) {
        last = in.Position();
        in.BeginRead();
        // A failure costs one section: it is logged, and SkipCurrent below goes on to the next.
        // The same skip passes over the orders of an account that is not in the map.
        Guarded(
            [&] {
              const std::string accountID = EnterAccountSection(in);
              if (TRoteamentoAccount* account = m_Accounts.FindAccount(accountID)) {
                account->LoadOrdersFromStreamV2(in);
                ++loaded;
              }
            },
            [this](const std::string& error) {
              AppendLogError("TCorretora.LoadAccountsFromFile: Broker={} Exception={}", m_nCorretoraID, error);
            });
        in.SkipCurrent();
      }
    }
    // The first figure counts the list's entries, null and repeated ones included; the second
    // counts the sections whose orders were loaded. With 3 entries and 2 such sections the
    // difference is logged, and the result is still true.
    if (fromBrokerFile != loaded) {
      AppendLogError(
          "TCorretora.LoadAccountsFromFile: Broker={} Mismatch on loaded accounts {} in broker file vs {} "
          "orders file.",
          m_nCorretoraID, fromBrokerFile, loaded);
    }
    AppendLogRoteamento("TCorretora.LoadAccountsFromFile: Loaded {} accounts from file", loaded);
    return true;
  } catch (...) {
    TExceptionObject::SilentException(this, fmt::format("TCorretora.LoadAccountsFromFile: Broker={} ERROR=\"{}\"",
                                                        m_nCorretoraID, CurrentExceptionMessage()));
    return false;
  }
}

void TCorretora::LoadAccountFileOffsets() {
  try {
    TVelmarFileHelper& file = AccountsFile();
    const std::size_t size = file.StreamMem().size();
    AppendLogRoteamento("TCorretora.LoadAccountFileOffsets {} BrokerID={} FileSize={}", file.FileName(), m_nCorretoraID,
                        size);
    if (size == 0) return;
    TSectionedBinaryReader& in = file.Reader();
    in.Seek(0);
    std::size_t last = SIZE_MAX;
    while (in.Position() != last && in.Position() < size) {
      last = in.Position();
      in.BeginRead();
      // The returned id is not needed, since the call itself records the place. Sections have no
      // guard of their own here: a broken one ends the indexing, and the places found before it
      // stay in the map.
      EnterAccountSection(in);
      in.SkipCurrent();
    }
  } catch (...) {
    TExceptionObject::SilentException(this, fmt::format("TCorretora.LoadAccountFileOffsets: Broker={} ERROR=\"{}\"",
                                                        m_nCorretoraID, CurrentExceptionMessage()));
    CopyAccountsFileToErrorFolder();
  }
}

void TCorretora::LoadAccountOrdersFromFile(TRoteamentoAccount& Account) {
  try {
    TVelmarFileHelper& file = AccountsFile();
    const std::size_t size = file.StreamMem().size();
    if (size == 0) return;
    AppendLogRoteamento(
        "TCorretora.LoadAccountOrdersFromFile: Loading orders from file {} previously loaded dictionary has {} "
        "FileSize={}",
        file.FileName(), m_dctFileAccounts.size(), size);
    TSectionedBinaryReader& in = file.Reader();
    // Without remembered places the sections are walked from the start. At the account's own
    // section the reader already stands at its orders, so they are read on the spot and the walk
    // ends.
    if (m_dctFileAccounts.empty()) {
      in.Seek(0);
      std::size_t last = SIZE_MAX;
      while (in.Position() != last && in.Position() < size) {
        last = in.Position();
        in.BeginRead();
        if (EnterAccountSection(in) == Account.AccountID()) {
          Account.LoadOrdersFromStreamV2(in);
          in.SkipCurrent();
          return;
        }
        in.SkipCurrent();
      }
      return;
    }
    const auto place = m_dctFileAccounts.find(Account.AccountID());
    // An account without a section gets no orders from the file, and that is no error. The seek
    // lands behind the account id, so the orders are read directly, without BeginRead or
    // EnterAccountSection.
    if (place == m_dctFileAccounts.end() || !file.Seek(static_cast<std::int32_t>(place->second))) return;
    Account.LoadOrdersFromStreamV2(in);
  } catch (...) {
    TExceptionObject::SilentException(
        this, fmt::format("TCorretora.LoadAccountOrdersFromFile: Could not load account {} from file. Error={}",
                          Account.AccountID(), CurrentExceptionMessage()));
    CopyAccountsFileToErrorFolder();
  }
}

// A broken account file is kept for diagnosis; the copy may fail without harm.
void TCorretora::CopyAccountsFileToErrorFolder() const {
  // This runs inside the handlers of other failures, so an exception of its own must not escape
  // from here.
  try {
    const std::string folder = BrokerErrorFolder();
    ForceDirectories(folder);
    const std::string path = AccountsFileName();
    CopyFile(path, JoinPath(folder, fmt::format("CorretoraError_{}_{}", FormatDateTime("dd-mm-yyyy_hh-nn-ss", Now()),
                                                ExtractFileName(path))));
  } catch (...) {
  }
}

}  // namespace velmar
