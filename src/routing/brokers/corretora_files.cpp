// The broker file: the broker's definition, permissions and the list of its accounts, read at start so that the
// accounts exist before the server answers, and written when the routing manager goes.
#include <fmt/format.h>

#include <array>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/guarded.h"
#include "core/sectioned_binary.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/asset_identifier.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/broker_file_names.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/routing_utils.h"

namespace velmar {
namespace {

// Saves a broker's definition, permissions and account list to a binary file and reads it back,
// also from files of older versions. SaveToFile writes only the newest layout, while LoadFromFile
// passes the version on to ReadBrokerFile, ReadPermission and ReadFileAccounts, which use defaults
// for what an older file lacks. The file has no field names, so writer and reader must agree on
// order and width; a changed layout needs a higher version number and a matching branch in the
// reader. Loaded accounts end up in m_lstAccountsLoadedFromFile, created on the reading thread or
// by four workers.
constexpr std::int32_t c_nBrokerFileVersion = 22;
// Four bytes for the version and at least one byte after it.
constexpr std::size_t c_nMinBrokerFileSize = 5;
// Up to this many accounts are created on the reading thread; more are shared among the workers.
constexpr std::size_t c_nMaxSerialAccounts = 100;
constexpr std::size_t c_nAccountWorkers = 4;
constexpr std::int64_t c_nSlowBrokerFileNs = 1'000'000'000;

// The broker file's strings: an Int32 byte count, then the ANSI bytes, each read back as the character of its code.
constexpr TTextForm c_BrokerFileText{TLengthPrefix::Int32, TTextEncoding::Latin1};
constexpr TTextForm c_BrokerFileTextOut = AnsiStr32;

// 255 fits the single byte that these types take in the file, so an undefined value survives
// saving and loading.
constexpr TAccountOperationType c_aotUndefined{255};
constexpr TAccountType c_atUndefined{255};

// The account kind of files before version 22.
TAccountType AccountTypeOfKind(std::uint8_t nKind) {
  // Kinds 0 to 2 all become atB3, so the old kind can't be recovered from the result. A kind
  // outside 0 to 4, such as 7, gives c_atUndefined.
  switch (nKind) {
    case 0:
    case 1:
    case 2: return TAccountType::atB3;
    case 3: return TAccountType::atCash;
    case 4: return TAccountType::atMargin;
    default: return c_atUndefined;
  }
}

void ReadPermission(TByteReader& in, std::int32_t nVersion, BrokerPermissionRec& Permission) {
  // Files up to version 1 name an exchange as text, from which the market kind is derived; later
  // ones hold the group as one byte.
  if (nVersion <= 1) {
    const std::uint8_t exchange = StrToBolsa(in.Text(c_BrokerFileText));
    Permission.PermissionGroup = static_cast<TPermissionGroup>(GetMarketKind(exchange));
  } else {
    Permission.PermissionGroup = static_cast<TPermissionGroup>(in.Byte());
  }
  Permission.bEditStop = in.Boolean();
  Permission.bHasIceberg = in.Boolean();
  const std::size_t strategies = in.CheckedCount(in.Int32(), sizeof(std::int32_t));
  for (std::size_t i = 0; i < strategies; ++i) {
    Permission.arStrategyType.push_back(static_cast<TBrokerStrategyType>(in.Int32()));
  }
  const std::size_t validities = in.CheckedCount(in.Int32());
  for (std::size_t i = 0; i < validities; ++i) Permission.arValidateType.push_back(TOrderValidity{in.Byte()});
  const std::size_t orderTypes = in.CheckedCount(in.Int32());
  for (std::size_t i = 0; i < orderTypes; ++i) Permission.arOrderType.push_back(TOrderType{in.Byte()});
  // The version test comes first, so the short circuit leaves the reader where it is when the file
  // lacks the byte. In a version 10 file this line reads a byte and the next one does not.
  Permission.bHasFinancial = nVersion >= 10 && in.Boolean();
  Permission.bHasCrossMatch = nVersion >= 11 && in.Boolean();
}

void WritePermission(TByteWriter& out, const BrokerPermissionRec& Permission) {
  out.Byte(Ord(Permission.PermissionGroup));
  out.Boolean(Permission.bEditStop);
  out.Boolean(Permission.bHasIceberg);
  out.Int32(static_cast<std::int32_t>(Permission.arStrategyType.size()));
  for (const TBrokerStrategyType strategy : Permission.arStrategyType) out.Int32(Ord(strategy));
  out.Int32(static_cast<std::int32_t>(Permission.arValidateType.size()));
  for (const TOrderValidity validity : Permission.arValidateType) out.Byte(Ord(validity));
  out.Int32(static_cast<std::int32_t>(Permission.arOrderType.size()));
  for (const TOrderType orderType : Permission.arOrderType) out.Byte(Ord(orderType));
  out.Boolean(Permission.bHasFinancial);
  out.Boolean(Permission.bHasCrossMatch);
}

// A value that the version has, or the default of the older files.
template <class T, class Read>
T FromVersion(std::int32_t nVersion, std::int32_t nFirst, T fallback, Read&& read) {
  // The read is passed as a callable so that it runs only when the file has the field; a field too
  // new for the file consumes no bytes. With nVersion 12 and nFirst 13 the fallback comes back,
  // and the next read starts at the same byte.
  return nVersion >= nFirst ? static_cast<T>(read()) : fallback;
}

}  // namespace

// One account of the broker file, waiting to be created.
struct TCorretora::TAccountWorkload {
  // The entry holds plain values only, so the file can be read in sequence first and the accounts
  // built later on other threads.
  std::string strAccountID;
  TUserType utUserType{};
  std::uint8_t pcCurrency = 1;
  TAccountType atAccountType{};
  TAccountOperationType aotAccOpType{};
  std::vector<std::uint8_t> lstAllowExchange;
};

std::string TCorretora::BrokerFileName() const { return BrokerFilePath(m_nCorretoraID); }

std::string TCorretora::AccountsFileName() const { return AccountsFilePath(m_nCorretoraID); }

// Writing the broker file.

void TCorretora::SaveToFile() const {
  Guarded(
      [this] {
        // The content is built in memory and handed to ReplaceFile in one piece, so an error while
        // collecting it leaves the existing file as it was.
        TByteWriter out;
        out.Int32(c_nBrokerFileVersion);
        out.Byte(m_nProtocolVersion);
        out.Text(m_strNome, c_BrokerFileTextOut);
        out.Text(m_strNomeCompleto, c_BrokerFileTextOut);
        out.Int32(m_nAgentID);
        out.Byte(Ord(m_batAccessType));
        out.Boolean(m_Definition.ScheduleEnabled());
        out.Boolean(m_Definition.RiskThermometerEnabled());
        out.Boolean(m_Definition.HasSwing());
        // These nine bytes follow the setter calls from SetHasBackOffice to SetServerHalvard in
        // ReadBrokerFile. Swapping two of them on one side only would load without an error but
        // exchange their meanings.
        for (const bool flag :
             {m_Definition.HasBackOffice(), m_Definition.HasNotas(), m_Definition.HasExtratoCC(),
              m_Definition.HasBalance(), m_Definition.HasProventos(), m_Definition.HasRelCorretagem(),
              m_Definition.OCOSupport(), m_Definition.AssumeOCOControl(), m_Definition.ServerHalvard()}) {
          out.Boolean(flag);
        }
        out.Byte(Ord(m_Definition.MarginAllowed()));
        out.Byte(Ord(m_Definition.PositionAllowed()));
        out.Boolean(m_Definition.AuthenticatePasswd());
        const std::vector<BrokerPermissionRec>* permissions = m_Capabilities.Permissions();
        out.Int32(permissions ? static_cast<std::int32_t>(permissions->size()) : 0);
        if (permissions) {
          for (const BrokerPermissionRec& permission : *permissions) WritePermission(out, permission);
        }
        out.Int32(static_cast<std::int32_t>(m_Accounts.AccountItems().Count()));
        for (const auto& account : m_Accounts.AccountItems().Values()) {
          out.Text(account->AccountID(), c_BrokerFileTextOut);
          out.Byte(Ord(account->UserType()));
          out.Byte(account->AccountCurrency());
          out.Byte(static_cast<std::uint8_t>(account->AllowExchanges().size()));
          for (const std::uint8_t exchange : account->AllowExchanges())
            out.Text(BolsaToStr(exchange), c_BrokerFileTextOut);
          out.Boolean(account->ActiveServerRisk());
          // Account type before operation type is the order of version 22; versions 20 and 21 have
          // them the other way round.
          out.Byte(Ord(account->AccountType()));
          out.Byte(Ord(account->OperationType()));
        }
        out.DateTime(m_MessageResults.LastConsistentRequestOrder());
        out.Int32(m_nKrovanAgentID);
        for (const bool flag :
             {m_Definition.HasRealTimeBalance(), m_Definition.HasRealTimeMargin(), m_Definition.IsTestBroker()})
          out.Boolean(flag);
        out.Text(m_Definition.LogoUrl(), c_BrokerFileTextOut);
        for (const bool flag : {m_Definition.HasRendaFixa(), m_Definition.HasLocate(), m_Definition.HasRoutes(),
                                m_Definition.HasActionMessage(), m_Definition.HasBuyingPower()}) {
          out.Boolean(flag);
        }
        out.Byte(Ord(m_Definition.BrokerType()));
        ReplaceFile(BrokerFileName(), out.Written(), TReplaceMode::rmCache);
      },
      [this](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TCorretora.SaveToFile: Broker={} ERROR=\"{}\"", m_nCorretoraID, error));
      });
}

// Reading the broker file.

void TCorretora::LoadFromFile() {
  const TStopwatch watch;
  const std::string path = BrokerFileName();
  // The old name is taken over only when no file has the new name, so an existing new file is not
  // replaced by an older one.
  if (const std::string old = OldBrokerFilePath(m_nCorretoraID); FileExists(old) && !FileExists(path)) {
    RenameFile(old, path);
  }
  m_Capabilities.InvalidateDayTradeCache();
  if (!FileExists(path)) {
    AppendLogRoteamento("TCorretora.LoadFromFile: File does not exist File={}", path);
    return;
  }
  std::int32_t version = -1;
  Guarded(
      [&] {
        const TBytes content = ReadFileBytes(path);
        if (content.size() < c_nMinBrokerFileSize) {
          AppendLogError("TCorretora.LoadFromFile: Size is too small, load skipped. Size={}", content.size());
          return;
        }
        TByteReader in(content);
        version = in.Int32();
        // A negative version or one above the current number is left unread, since its layout is
        // not known here. With 22 as the current version, 23 is refused.
        if (version < 0 || version > c_nBrokerFileVersion) return;
        ReadBrokerFile(in, version);
      },
      [&](const std::string& error) {
        // Reading assigns the members as it goes, so a failure halfway keeps the fields already
        // set; this handler only logs.
        AppendLogRoteamento("TCorretora.LoadFromFile : File={} Exception={}", path, error);
      });
  if (const std::int64_t elapsed = watch.ElapsedNanos(); elapsed > c_nSlowBrokerFileNs) {
    const std::size_t count = m_lstAccountsLoadedFromFile ? m_lstAccountsLoadedFromFile->size() : 0;
    AppendLogPerformance(fmt::format("TCorretora.LoadFromFile : nSize={}", count), PerformanceLogType::pltVelmar,
                         elapsed);
  }
}

void TCorretora::ReadBrokerFile(TByteReader& in, std::int32_t nVersion) {
  m_nProtocolVersion = in.Byte();
  m_strNome = in.Text(c_BrokerFileText);
  m_strNomeCompleto = in.Text(c_BrokerFileText);
  m_nAgentID = in.Int32();
  m_batAccessType = TBrokerAccessType{in.Byte()};
  UpdateChallengeBrokerSet(m_nCorretoraID, m_batAccessType == TBrokerAccessType::batChallenge);
  const auto flag = [&] { return in.Boolean(); };
  // The position in the file, not the version number, decides the order of these calls. In a
  // version 4 file the first two fall back to false without reading, and the next byte is the
  // swing flag, present since version 3.
  m_Definition.SetScheduleEnabled(FromVersion(nVersion, 5, false, flag));
  m_Definition.TakeRiskThermometer(FromVersion(nVersion, 6, false, flag));
  m_Definition.SetHasSwing(FromVersion(nVersion, 3, false, flag));
  m_Definition.SetHasBackOffice(in.Boolean());
  m_Definition.SetHasNotas(in.Boolean());
  m_Definition.SetHasExtratoCC(in.Boolean());
  m_Definition.SetHasBalance(in.Boolean());
  m_Definition.SetHasProventos(in.Boolean());
  m_Definition.SetHasRelCorretagem(in.Boolean());
  m_Definition.SetHasOCOSupport(FromVersion(nVersion, 1, false, flag));
  m_Definition.SetAssumeOCOControl(FromVersion(nVersion, 1, false, flag));
  m_Definition.SetServerHalvard(FromVersion(nVersion, 7, false, flag));
  m_Definition.SetMarginAllowed(FromVersion(nVersion, 8, TMarginType::mtNone, [&] { return TMarginType{in.Byte()}; }));
  m_Definition.SetPositionAllowed(
      FromVersion(nVersion, 8, TPositionMode{255}, [&] { return TPositionMode{in.Byte()}; }));
  // The fallback is true here, unlike that of the other flags: a file before version 9 leaves
  // password authentication switched on.
  m_Definition.SetAuthenticatePasswd(FromVersion(nVersion, 9, true, flag));

  const std::size_t permissions = in.CheckedCount(in.Int32());
  for (std::size_t i = 0; i < permissions; ++i) {
    ReadPermission(in, nVersion, m_Capabilities.AddPermission());
  }
  // Accounts vary in length, so the fields below can be found only once each account has been read
  // to its last byte.
  ReadFileAccounts(in, nVersion);

  m_MessageResults.SetLastConsistent(FromVersion(nVersion, 12, TDateTime{0}, [&] { return in.DateTime(); }));
  m_nKrovanAgentID = FromVersion(nVersion, 13, std::int32_t{-1}, [&] { return in.Int32(); });
  m_Definition.SetHasRealTimeBalance(FromVersion(nVersion, 13, false, flag));
  m_Definition.SetHasRealTimeMargin(FromVersion(nVersion, 13, false, flag));
  m_Definition.SetIsTestBroker(FromVersion(nVersion, 14, false, flag));
  m_Definition.SetLogoUrl(FromVersion(nVersion, 14, std::string(), [&] { return in.Text(c_BrokerFileText); }));
  m_Definition.SetHasRendaFixa(FromVersion(nVersion, 14, false, flag));
  m_Definition.SetHasLocate(FromVersion(nVersion, 15, false, flag));
  m_Definition.SetHasRoutes(FromVersion(nVersion, 16, false, flag));
  m_Definition.SetHasActionMessage(FromVersion(nVersion, 17, false, flag));
  m_Definition.SetHasBuyingPower(FromVersion(nVersion, 18, false, flag));
  m_Definition.SetBrokerType(FromVersion(nVersion, 21, TBrokerType{255}, [&] { return TBrokerType{in.Byte()}; }));
  LogLoadedBroker(nVersion);
}

void TCorretora::ReadFileAccounts(TByteReader& in, std::int32_t nVersion) {
  const std::size_t count = in.CheckedCount(in.Int32());
  // Replaces an earlier list, which destroys the accounts still held in it. The new list exists
  // even when the file has no accounts.
  m_lstAccountsLoadedFromFile = std::make_unique<std::vector<std::unique_ptr<TRoteamentoAccount>>>();
  m_lstAccountsLoadedFromFile->reserve(count);
  std::vector<TAccountWorkload> workload;
  workload.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    TAccountWorkload& work = workload.emplace_back();
    work.strAccountID = in.Text(c_BrokerFileText);
    work.utUserType = TUserType{in.Byte()};
    work.pcCurrency = nVersion >= 4 ? in.Byte() : 1;
    if (nVersion >= 4) {
      const std::size_t exchanges = in.Byte();
      for (std::size_t e = 0; e < exchanges; ++e) {
        const std::string code = in.Text(c_BrokerFileText);
        if (!code.empty()) work.lstAllowExchange.push_back(StrToBolsa(code));
      }
    }
    // The byte has to be consumed although its value is dropped; without this read the fields
    // after it would start one byte early.
    if (nVersion >= 7) in.Byte();  // the account's server risk, which the server states again
    std::uint8_t kind = 0;
    work.aotAccOpType = c_aotUndefined;
    // Version 19 has only the kind. Versions 20 and 21 have kind, operation type and account type,
    // and version 22 has account type and operation type without the kind. Before 19 nothing is
    // read and kind stays 0.
    if (nVersion == 19) {
      kind = in.Byte();
    } else if (nVersion == 20 || nVersion == 21) {
      kind = in.Byte();
      work.aotAccOpType = TAccountOperationType{in.Byte()};
      work.atAccountType = TAccountType{in.Byte()};
    } else if (nVersion >= 22) {
      work.atAccountType = TAccountType{in.Byte()};
      work.aotAccOpType = TAccountOperationType{in.Byte()};
    }
    // A version 19 file with kind 3 gets atCash, and a version 18 file gets atB3 from the kind 0
    // set above. Versions 20 and 21 turn to the kind only when the stored type is 255; version 22
    // keeps 255 as it is.
    if (nVersion < 20 || (nVersion < 22 && work.atAccountType == c_atUndefined)) {
      work.atAccountType = AccountTypeOfKind(kind);
    }
    // Few accounts are created at once, as they are read.
    if (count <= c_nMaxSerialAccounts) m_lstAccountsLoadedFromFile->push_back(CreateFileAccount(work));
  }
  if (count > c_nMaxSerialAccounts) {
    for (auto& account : CreateAccountsInParallel(workload)) m_lstAccountsLoadedFromFile->push_back(std::move(account));
  }
}

std::unique_ptr<TRoteamentoAccount> TCorretora::CreateFileAccount(TAccountWorkload& Work) {
  auto account = std::make_unique<TRoteamentoAccount>(m_Roteamento, "TCorretora.LoadFromFile", Work.aotAccOpType,
                                                      Work.atAccountType, Work.lstAllowExchange, Work.pcCurrency,
                                                      Work.utUserType, std::string(), Work.strAccountID, this);
  // The entry is used up by this call; a second account made from it would get no allowed
  // exchanges.
  Work.lstAllowExchange.clear();
  return account;
}

// Four workers, each creating a slice in index order; the last one takes what the division leaves. They never take
// the engine lock, which the reading thread holds while it waits for them.
std::vector<std::unique_ptr<TRoteamentoAccount>> TCorretora::CreateAccountsInParallel(
    std::vector<TAccountWorkload>& lstWork) {
  // Integer division: 103 accounts give a slice of 25, so the workers take indexes 0 to 24, 25 to
  // 49, 50 to 74 and 75 to 102. ReadFileAccounts calls this only for more than 100 accounts, so no
  // slice is empty.
  const std::size_t slice = lstWork.size() / c_nAccountWorkers;
  std::array<std::vector<std::unique_ptr<TRoteamentoAccount>>, c_nAccountWorkers> results;
  std::array<std::exception_ptr, c_nAccountWorkers> failures;
  std::vector<std::unique_ptr<TThread>> workers;
  for (std::size_t i = 0; i < c_nAccountWorkers; ++i) {
    const std::size_t first = i * slice;
    const std::size_t end = i + 1 == c_nAccountWorkers ? lstWork.size() : (i + 1) * slice;
    // The index and the bounds are copied because they belong to one turn of the loop, while
    // results, failures and lstWork are shared by reference. They need no lock, as each worker
    // writes only to its own slot and its own range of entries.
    workers.push_back(std::make_unique<TThread>(fmt::format("CorretoraWorker{}", i), [&, i, first, end] {
      const TStopwatch watch;
      try {
        for (std::size_t index = first; index < end; ++index) results[i].push_back(CreateFileAccount(lstWork[index]));
      } catch (...) {
        // Kept for the reading thread to rethrow once the workers are done. The accounts of this
        // slice after the failing one are not created.
        failures[i] = std::current_exception();
      }
      AppendLogPerformance(fmt::format("CorretoraU.WorkerFunction: nBroker={} nStartIndex={} nEndIndex={}",
                                       m_nCorretoraID, first, end - 1),
                           PerformanceLogType::pltVelmar, watch.ElapsedNanos());
    }));
    workers.back()->Start();
  }
  // The workers write into local arrays of this method, so it must not read them or leave before
  // all four have finished.
  for (const auto& worker : workers) worker->WaitFor();
  std::vector<std::unique_ptr<TRoteamentoAccount>> accounts;
  accounts.reserve(lstWork.size());
  // Joining by worker index, not by finishing time, gives back the order of the file.
  for (auto& result : results) {
    for (auto& account : result) accounts.push_back(std::move(account));
  }
  for (const auto& failure : failures) {
    // The first failure by worker index is the one reported; the accounts joined above are then
    // destroyed with the local vector and none is returned.
    if (failure) std::rethrow_exception(failure);
  }
  return accounts;
}

// Called as the last step of ReadBrokerFile, so this log line shows that reading got to the end.
// The values include the defaults filled in for an older version.
void TCorretora::LogLoadedBroker(std::int32_t nVersion) const {
  AppendLogRoteamento(
      "TCorretora.LoadFromFile : nVersion={} Corretora={} CorretoraID={} AccessType={} IsTest={} HasOCOSupport={} "
      "HasSwing={} AssumeControl={} RiskThermometerEnabled={} AuthenticatePasswd={} HasBackOffice={} HasNotas={} "
      "HasExtratoCC={} HasBalance={} HasProventos={} HasRelCorretagem={} ServerHalvard={} MarginAllowed={} "
      "PositionAllowed={} Permissions={} IsTestBroker={} LogoUrl={} HasRendaFixa={} HasLocate={} HasRoutes={} "
      "HasActionMessage={} HasBuyingPower={}",
      nVersion, m_strNome, m_nCorretoraID, EnumName(m_batAccessType), BoolToLogText(IsTest()),
      BoolToLogText(m_Definition.OCOSupport()), BoolToLogText(m_Definition.HasSwing()),
      BoolToLogText(m_Definition.AssumeOCOControl()), BoolToLogText(m_Definition.RiskThermometerEnabled()),
      BoolToLogText(m_Definition.AuthenticatePasswd()), BoolToLogText(m_Definition.HasBackOffice()),
      BoolToLogText(m_Definition.HasNotas()), BoolToLogText(m_Definition.HasExtratoCC()),
      BoolToLogText(m_Definition.HasBalance()), BoolToLogText(m_Definition.HasProventos()),
      BoolToLogText(m_Definition.HasRelCorretagem()), BoolToLogText(m_Definition.ServerHalvard()),
      ToString(m_Definition.MarginAllowed()), ToString(m_Definition.PositionAllowed()),
      m_Capabilities.PermissionsToText(), BoolToLogText(m_Definition.IsTestBroker()), m_Definition.LogoUrl(),
      BoolToLogText(m_Definition.HasRendaFixa()), BoolToLogText(m_Definition.HasLocate()),
      BoolToLogText(m_Definition.HasRoutes()), BoolToLogText(m_Definition.HasActionMessage()),
      BoolToLogText(m_Definition.HasBuyingPower()));
}

// Removing files.

void TCorretora::RemoveFile() const {
  // The old name has to go too: LoadFromFile would rename a leftover old file to the new name and
  // load the removed data again.
  for (const std::string& path : {OldBrokerFilePath(m_nCorretoraID), BrokerFileName()}) {
    if (FileExists(path)) DeleteFile(path);
  }
}

void TCorretora::RemoveAccountFile(const std::string& strAcc) {
  for (const std::string& path : {AccountOrdersFileV1Path(m_nCorretoraID, strAcc), AccountsFileName()}) {
    if (FileExists(path)) DeleteFile(path);
  }
}

}  // namespace velmar
