// The broker's files. The broker file holds the broker's definition, permissions and the list of its accounts, read at
// start so that the accounts exist before the server answers, and written when the routing manager goes. The account
// file holds one section per account, in the order of the broker's account map, with the account's orders of the day;
// it is read into memory once, and each account's orders are found through the map of their places.
#include "routing/brokers/broker_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/deferred_release.h"
#include "core/guarded.h"
#include "core/sectioned_binary.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/asset_identifier.h"
#include "platform/clock.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/broker_file_names.h"
#include "routing/brokers/corretora.h"
#include "routing/common/routing_utils.h"

namespace velmar {
namespace {

// SaveToFile writes this version, and LoadFromFile accepts 0 up to it. A new field needs a higher
// number here and a version test on the reading side, or older files would be read out of step.
constexpr std::int32_t c_nBrokerFileVersion = 22;
// The Int32 version takes 4 bytes and the protocol version 1.
constexpr std::size_t c_nMinBrokerFileSize = 5;
// Up to this many accounts are created on the reading thread; more are shared among the workers.
constexpr std::size_t c_nMaxSerialAccounts = 100;
// Also the number of slices, so each worker fills its own result slot.
constexpr std::size_t c_nAccountWorkers = 4;
constexpr std::int64_t c_nSlowBrokerFileNs = 1'000'000'000;

// The broker file's strings: an Int32 byte count, then the ANSI bytes, each read back as the character of its code.
constexpr TTextForm c_BrokerFileText{TLengthPrefix::Int32, TTextEncoding::Latin1};
// Must keep the length prefix of the reading form, as SaveToFile writes what ReadBrokerFile reads
// back.
constexpr TTextForm c_BrokerFileTextOut = AnsiStr32;

// Mark a field that the file does not give. ReadFileAccounts also compares with the account type's
// mark to decide whether the older kind must be used.
constexpr TAccountOperationType c_aotUndefined{255};
constexpr TAccountType c_atUndefined{255};

// The account kind of files before version 22.
TAccountType AccountTypeOfKind(std::uint8_t nKind) {
  // Kinds 0, 1 and 2 fall together as atB3. An unknown kind gives the undefined mark and does not
  // fail the load.
  switch (nKind) {
    case 0:
    case 1:
    case 2: return TAccountType::atB3;
    case 3: return TAccountType::atCash;
    case 4: return TAccountType::atMargin;
    default: return c_atUndefined;
  }
}

// Reads in the order in which WritePermission writes. The file has no field tags, so a skipped or
// extra read would shift everything after it.
void ReadPermission(TByteReader& in, std::int32_t nVersion, BrokerPermissionRec& Permission) {
  // Versions 0 and 1 name an exchange as text, from which the group is derived. Later ones store
  // the group as one byte.
  if (nVersion <= 1) {
    const std::uint8_t exchange = StrToBolsa(in.Text(c_BrokerFileText));
    Permission.PermissionGroup = static_cast<TPermissionGroup>(GetMarketKind(exchange));
  } else {
    Permission.PermissionGroup = static_cast<TPermissionGroup>(in.Byte());
  }
  Permission.bEditStop = in.Boolean();
  Permission.bHasIceberg = in.Boolean();
  // The count from the file goes through CheckedCount before it drives a loop. Strategies pass
  // their 4 bytes per entry, while the lists of single bytes below use the default size.
  const std::size_t strategies = in.CheckedCount(in.Int32(), sizeof(std::int32_t));
  for (std::size_t i = 0; i < strategies; ++i) {
    Permission.arStrategyType.push_back(static_cast<TBrokerStrategyType>(in.Int32()));
  }
  const std::size_t validities = in.CheckedCount(in.Int32());
  for (std::size_t i = 0; i < validities; ++i) Permission.arValidateType.push_back(TOrderValidity{in.Byte()});
  const std::size_t orderTypes = in.CheckedCount(in.Int32());
  for (std::size_t i = 0; i < orderTypes; ++i) Permission.arOrderType.push_back(TOrderType{in.Byte()});
  // The version test comes first, so the flag is read just where the file has it. Version 10 holds
  // the first of these two flags and not the second.
  Permission.bHasFinancial = nVersion >= 10 && in.Boolean();
  Permission.bHasCrossMatch = nVersion >= 11 && in.Boolean();
}

// Writes the current layout, whatever version the permission was read from. Each list is preceded
// by an Int32 count, so two strategies take 4 + 2 * 4 = 12 bytes.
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
  // The reader is called just when the version has the field, so an older file loses no bytes to
  // it. With nFirst 8, version 7 yields the fallback and version 8 reads.
  return nVersion >= nFirst ? static_cast<T>(read()) : fallback;
}

// WriteAccountFile ends its writes on multiples of this size.
constexpr std::size_t c_nAccountFileBuffer = 32'768;
// The disk is asked to start on each run of this many bytes once they are written, so that it works while the rest is
// written and the flush at the end waits on the last run alone rather than on the whole day's file.
constexpr std::size_t c_nAccountFileWriteBack = 1'048'576;
// The account id at the start of an account's section.
constexpr TTextForm c_SectionAccountID = Str16;
// Five seconds, above which putting the loaded accounts into the broker is logged as slow.
constexpr std::int64_t c_nSlowPopulateNs = 5'000'000'000;

// The file's pieces, in writes that end where a buffer of the file buffer's size would be full: on the file's own
// multiples of that size, whatever the pieces' lengths, so that no page of the file is written twice by two writes.
void WriteAccountFile(TFile& output, std::span<const TByteSpan> pieces) {
  // Counts over all the pieces, since the boundaries belong to the file and not to a piece. Pieces
  // of 40000 and 30000 bytes are written as 32768, 7232, 25536 and 4464.
  std::size_t written = 0;
  std::size_t started = 0;  // where the disk has not yet been asked to start
  for (const TByteSpan piece : pieces) {
    for (TByteSpan rest = piece; !rest.empty();) {
      // The remainder is smaller than the buffer, so there is always room for at least one byte
      // and the loop moves on.
      const std::size_t chunk = std::min(rest.size(), c_nAccountFileBuffer - written % c_nAccountFileBuffer);
      output.Write(rest.first(chunk));
      rest = rest.subspan(chunk);
      written += chunk;
      // No chunk crosses a buffer boundary and a run is 32 buffers long, so this is met exactly at
      // each multiple of 1048576. A shorter tail is left to the caller's flush.
      if (written - started >= c_nAccountFileWriteBack) {
        output.StartWriteBack(static_cast<std::int64_t>(started), static_cast<std::int64_t>(written - started));
        started = written;
      }
    }
  }
}

}  // namespace

// One account of the broker file, waiting to be created.
struct TBrokerFiles::TAccountWorkload {
  std::string strAccountID;
  TUserType utUserType{};
  // The currency given to accounts from files older than version 4.
  std::uint8_t pcCurrency = 1;
  TAccountType atAccountType{};
  TAccountOperationType aotAccOpType{};
  // Moved into the account by CreateFileAccount, so it can be used once.
  std::vector<std::uint8_t> lstAllowExchange;
};

TBrokerFiles::TBrokerFiles(TCorretora& Broker) : m_Corretora(Broker) {}

TBrokerFiles::~TBrokerFiles() = default;

std::string TBrokerFiles::BrokerFileName() const { return BrokerFilePath(m_Corretora.CorretoraID()); }

std::string TBrokerFiles::AccountsFileName() const { return AccountsFilePath(m_Corretora.CorretoraID()); }

// Writing the broker file.

void TBrokerFiles::SaveToFile() const {
  // The content is built in memory and handed over in one ReplaceFile at the end. A failure while
  // building it therefore leaves the stored file as it was, and it is logged instead of reaching
  // the caller.
  Guarded(
      [this] {
        TByteWriter out;
        // The order from here on is the format: ReadBrokerFile has to read the same fields in the
        // same order and width.
        out.Int32(c_nBrokerFileVersion);
        out.Byte(m_Corretora.ProtocolVersion());
        out.Text(m_Corretora.Nome(), c_BrokerFileTextOut);
        out.Text(m_Corretora.NomeCompleto(), c_BrokerFileTextOut);
        out.Int32(m_Corretora.AgentID());
        out.Byte(Ord(m_Corretora.AccessType()));
        out.Boolean(m_Corretora.Definition().ScheduleEnabled());
        out.Boolean(m_Corretora.Definition().RiskThermometerEnabled());
        out.Boolean(m_Corretora.Definition().HasSwing());
        // The list order is the file order. OCO support is written as defined, not as
        // HasOCOSupport gives it, so that saving while the service is down does not lose it.
        for (const bool flag : {m_Corretora.Definition().HasBackOffice(), m_Corretora.Definition().HasNotas(),
                                m_Corretora.Definition().HasExtratoCC(), m_Corretora.Definition().HasBalance(),
                                m_Corretora.Definition().HasProventos(), m_Corretora.Definition().HasRelCorretagem(),
                                m_Corretora.Definition().OCOSupport(), m_Corretora.Definition().AssumeOCOControl(),
                                m_Corretora.Definition().ServerHalvard()}) {
          out.Boolean(flag);
        }
        out.Byte(Ord(m_Corretora.Definition().MarginAllowed()));
        out.Byte(Ord(m_Corretora.Definition().PositionAllowed()));
        out.Boolean(m_Corretora.Definition().AuthenticatePasswd());
        const std::vector<BrokerPermissionRec>* permissions = m_Corretora.Capabilities().Permissions();
        // Missing permissions are written as a count of 0, which the reader takes as an empty
        // list.
        out.Int32(permissions ? static_cast<std::int32_t>(permissions->size()) : 0);
        if (permissions) {
          for (const BrokerPermissionRec& permission : *permissions) WritePermission(out, permission);
        }
        // The reader creates as many accounts as this count says, so it must match the loop below.
        out.Int32(static_cast<std::int32_t>(m_Corretora.Accounts().AccountItems().Count()));
        for (const auto& account : m_Corretora.Accounts().AccountItems().Values()) {
          out.Text(account->AccountID(), c_BrokerFileTextOut);
          out.Byte(Ord(account->UserType()));
          out.Byte(account->AccountCurrency());
          // One byte holds the count, so the format has room for 255 exchanges per account.
          out.Byte(static_cast<std::uint8_t>(account->AllowExchanges().size()));
          for (const std::uint8_t exchange : account->AllowExchanges())
            out.Text(BolsaToStr(exchange), c_BrokerFileTextOut);
          // The reader passes over this value, but it has to stay in the layout to keep the fields
          // after it in place.
          out.Boolean(account->ActiveServerRisk());
          // Type before operation is the order of version 22. Versions 20 and 21 hold them the
          // other way round.
          out.Byte(Ord(account->AccountType()));
          out.Byte(Ord(account->OperationType()));
        }
        // The fields from here on came with later versions, each read behind its own version test.
        // A further one belongs at the end.
        out.DateTime(m_Corretora.MessageResults().LastConsistentRequestOrder());
        out.Int32(m_Corretora.KrovanAgentID());
        for (const bool flag : {m_Corretora.Definition().HasRealTimeBalance(),
                                m_Corretora.Definition().HasRealTimeMargin(), m_Corretora.Definition().IsTestBroker()})
          out.Boolean(flag);
        out.Text(m_Corretora.Definition().LogoUrl(), c_BrokerFileTextOut);
        for (const bool flag : {m_Corretora.Definition().HasRendaFixa(), m_Corretora.Definition().HasLocate(),
                                m_Corretora.Definition().HasRoutes(), m_Corretora.Definition().HasActionMessage(),
                                m_Corretora.Definition().HasBuyingPower()}) {
          out.Boolean(flag);
        }
        out.Byte(Ord(m_Corretora.Definition().BrokerType()));
        // Comes last, once the whole content exists.
        ReplaceFile(BrokerFileName(), out.Written(), TReplaceMode::rmCache);
      },
      [this](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TCorretora.SaveToFile: Broker={} ERROR=\"{}\"", m_Corretora.CorretoraID(), error));
      });
}

// Reading the broker file.

void TBrokerFiles::LoadFromFile() {
  const TStopwatch watch;
  const std::string path = BrokerFileName();
  // The old name is taken over just when no file has the new one. If both exist, the new one is
  // read and the old one is left alone.
  if (const std::string old = OldBrokerFilePath(m_Corretora.CorretoraID()); FileExists(old) && !FileExists(path)) {
    RenameFile(old, path);
  }
  // Done before the test for the file, so the cache is dropped even if there is nothing to load.
  m_Corretora.Capabilities().InvalidateDayTradeCache();
  if (!FileExists(path)) {
    AppendLogRoteamento("TCorretora.LoadFromFile: File does not exist File={}", path);
    return;
  }
  std::int32_t version = -1;
  Guarded(
      [&] {
        const TBytes content = ReadFileBytes(path);
        // Too short for even the version and the protocol version.
        if (content.size() < c_nMinBrokerFileSize) {
          AppendLogError("TCorretora.LoadFromFile: Size is too small, load skipped. Size={}", content.size());
          return;
        }
        TByteReader in(content);
        version = in.Int32();
        // A newer version has a layout unknown here, so the file is left unread and the broker
        // keeps its present values.
        if (version < 0 || version > c_nBrokerFileVersion) return;
        ReadBrokerFile(in, version);
      },
      [&](const std::string& error) {
        // The values are stored as they are read, so those from before the failure remain set.
        AppendLogRoteamento("TCorretora.LoadFromFile : File={} Exception={}", path, error);
      });
  // The list is still missing if the load stopped before the accounts, which counts as 0.
  if (const std::int64_t elapsed = watch.ElapsedNanos(); elapsed > c_nSlowBrokerFileNs) {
    const std::size_t count = m_lstAccountsLoadedFromFile ? m_lstAccountsLoadedFromFile->size() : 0;
    AppendLogPerformance(fmt::format("TCorretora.LoadFromFile : nSize={}", count), PerformanceLogType::pltVelmar,
                         elapsed);
  }
}

// Each statement takes the next bytes of the file, so the statements cannot be reordered. A
// version 6 file, for example, gives the schedule, thermometer and swing flags, while the later
// ServerHalvard flag gets its default without a read.
void TBrokerFiles::ReadBrokerFile(TByteReader& in, std::int32_t nVersion) {
  m_Corretora.SetProtocolVersion(in.Byte());
  m_Corretora.SetNome(in.Text(c_BrokerFileText));
  m_Corretora.SetNomeCompleto(in.Text(c_BrokerFileText));
  m_Corretora.SetAgentID(in.Int32());
  m_Corretora.SetAccessType(TBrokerAccessType{in.Byte()});
  // Needs the access type that was read just before. It is called with false as well, so the set
  // is told about brokers that are no challenge.
  UpdateChallengeBrokerSet(m_Corretora.CorretoraID(), m_Corretora.AccessType() == TBrokerAccessType::batChallenge);
  const auto flag = [&] { return in.Boolean(); };
  m_Corretora.Definition().SetScheduleEnabled(FromVersion(nVersion, 5, false, flag));
  // Goes through TakeRiskThermometer so that the process-wide count follows the restored value.
  m_Corretora.Definition().TakeRiskThermometer(FromVersion(nVersion, 6, false, flag));
  m_Corretora.Definition().SetHasSwing(FromVersion(nVersion, 3, false, flag));
  m_Corretora.Definition().SetHasBackOffice(in.Boolean());
  m_Corretora.Definition().SetHasNotas(in.Boolean());
  m_Corretora.Definition().SetHasExtratoCC(in.Boolean());
  m_Corretora.Definition().SetHasBalance(in.Boolean());
  m_Corretora.Definition().SetHasProventos(in.Boolean());
  m_Corretora.Definition().SetHasRelCorretagem(in.Boolean());
  m_Corretora.Definition().SetHasOCOSupport(FromVersion(nVersion, 1, false, flag));
  m_Corretora.Definition().SetAssumeOCOControl(FromVersion(nVersion, 1, false, flag));
  m_Corretora.Definition().SetServerHalvard(FromVersion(nVersion, 7, false, flag));
  // For files older than version 8 the fallbacks here are the marks for a mode that was not given.
  // They stand until a definition names one.
  m_Corretora.Definition().SetMarginAllowed(
      FromVersion(nVersion, 8, TMarginType::mtNone, [&] { return TMarginType{in.Byte()}; }));
  m_Corretora.Definition().SetPositionAllowed(
      FromVersion(nVersion, 8, TPositionMode{255}, [&] { return TPositionMode{in.Byte()}; }));
  // The one flag whose fallback is true.
  m_Corretora.Definition().SetAuthenticatePasswd(FromVersion(nVersion, 9, true, flag));

  const std::size_t permissions = in.CheckedCount(in.Int32());
  for (std::size_t i = 0; i < permissions; ++i) {
    // Adds an empty permission to the broker and fills it in place.
    ReadPermission(in, nVersion, m_Corretora.Capabilities().AddPermission());
  }
  // Must sit between the permissions and the trailing fields, where the file has the accounts.
  ReadFileAccounts(in, nVersion);

  m_Corretora.MessageResults().SetLastConsistent(
      FromVersion(nVersion, 12, TDateTime{0}, [&] { return in.DateTime(); }));
  // Files older than version 13 give -1 here.
  m_Corretora.SetKrovanAgentID(FromVersion(nVersion, 13, std::int32_t{-1}, [&] { return in.Int32(); }));
  m_Corretora.Definition().SetHasRealTimeBalance(FromVersion(nVersion, 13, false, flag));
  m_Corretora.Definition().SetHasRealTimeMargin(FromVersion(nVersion, 13, false, flag));
  m_Corretora.Definition().SetIsTestBroker(FromVersion(nVersion, 14, false, flag));
  m_Corretora.Definition().SetLogoUrl(
      FromVersion(nVersion, 14, std::string(), [&] { return in.Text(c_BrokerFileText); }));
  m_Corretora.Definition().SetHasRendaFixa(FromVersion(nVersion, 14, false, flag));
  m_Corretora.Definition().SetHasLocate(FromVersion(nVersion, 15, false, flag));
  m_Corretora.Definition().SetHasRoutes(FromVersion(nVersion, 16, false, flag));
  m_Corretora.Definition().SetHasActionMessage(FromVersion(nVersion, 17, false, flag));
  m_Corretora.Definition().SetHasBuyingPower(FromVersion(nVersion, 18, false, flag));
  m_Corretora.Definition().SetBrokerType(
      FromVersion(nVersion, 21, TBrokerType{255}, [&] { return TBrokerType{in.Byte()}; }));
  LogLoadedBroker(nVersion);
}

// Creates the accounts but does not put them into the broker's map. They wait in
// m_lstAccountsLoadedFromFile until PopulateDictionaryWithLoadedAccountsFromFile moves them there.
// A list left by an earlier load is replaced.
void TBrokerFiles::ReadFileAccounts(TByteReader& in, std::int32_t nVersion) {
  const std::size_t count = in.CheckedCount(in.Int32());
  m_lstAccountsLoadedFromFile = std::make_unique<std::vector<std::unique_ptr<TRoteamentoAccount>>>();
  m_lstAccountsLoadedFromFile->reserve(count);
  std::vector<TAccountWorkload> workload;
  workload.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    TAccountWorkload& work = workload.emplace_back();
    work.strAccountID = in.Text(c_BrokerFileText);
    work.utUserType = TUserType{in.Byte()};
    work.pcCurrency = nVersion >= 4 ? in.Byte() : 1;
    // Older files have no exchange list, so the account starts with an empty one.
    if (nVersion >= 4) {
      const std::size_t exchanges = in.Byte();
      for (std::size_t e = 0; e < exchanges; ++e) {
        const std::string code = in.Text(c_BrokerFileText);
        // An empty code names no exchange and is dropped, but its bytes have been read.
        if (!code.empty()) work.lstAllowExchange.push_back(StrToBolsa(code));
      }
    }
    if (nVersion >= 7) in.Byte();  // the account's server risk, which the server states again
    std::uint8_t kind = 0;
    work.aotAccOpType = c_aotUndefined;
    // The layout differs by version: 19 has the kind alone, 20 and 21 have kind, operation and
    // type, and 22 has type and operation. Before 19 there is nothing to read, and kind stays 0.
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
    // Falls back to the kind where no usable type was stored. Version 18 ends with kind 0 and
    // atB3, version 19 with kind 4 gives atMargin, and version 21 with type 255 and kind 3 gives
    // atCash.
    if (nVersion < 20 || (nVersion < 22 && work.atAccountType == c_atUndefined)) {
      work.atAccountType = AccountTypeOfKind(kind);
    }
    // Few accounts are created at once, as they are read.
    if (count <= c_nMaxSerialAccounts) m_lstAccountsLoadedFromFile->push_back(CreateFileAccount(work));
  }
  // At 100 accounts the loop above has created them already, and at 101 the workers do it. Both
  // ways keep the order of the file.
  if (count > c_nMaxSerialAccounts) {
    for (auto& account : CreateAccountsInParallel(workload)) m_lstAccountsLoadedFromFile->push_back(std::move(account));
  }
}

// Runs on the reading thread for a short list and on a worker for a long one, so what it calls
// must be fit for both.
std::unique_ptr<TRoteamentoAccount> TBrokerFiles::CreateFileAccount(TAccountWorkload& Work) {
  // The exchanges go to the account: the work keeps none of them.
  auto account = m_Corretora.Accounts().NewAccount(AccountDesc{.strContaID = Work.strAccountID,
                                                               .utUserType = Work.utUserType,
                                                               .pcCurrency = Work.pcCurrency,
                                                               .lstAllowExchange = std::move(Work.lstAllowExchange),
                                                               .atAccType = Work.atAccountType,
                                                               .aotAccountOperationType = Work.aotAccOpType},
                                                   "TCorretora.LoadFromFile");
  // Makes the list empty whatever the move left in it.
  Work.lstAllowExchange.clear();
  return account;
}

// Four workers, each creating a slice in index order; the last one takes what the division leaves. They never take
// the engine lock, which the reading thread holds while it waits for them.
std::vector<std::unique_ptr<TRoteamentoAccount>> TBrokerFiles::CreateAccountsInParallel(
    std::vector<TAccountWorkload>& lstWork) {
  // The division rounds down. For 103 accounts the slice is 25, and the workers take 0 to 24, 25
  // to 49, 50 to 74 and 75 to 102.
  const std::size_t slice = lstWork.size() / c_nAccountWorkers;
  // Each worker writes to the slot of its own index, in both arrays, so they need no lock between
  // them.
  std::array<std::vector<std::unique_ptr<TRoteamentoAccount>>, c_nAccountWorkers> results;
  std::array<std::exception_ptr, c_nAccountWorkers> failures;
  std::vector<std::unique_ptr<TThread>> workers;
  for (std::size_t i = 0; i < c_nAccountWorkers; ++i) {
    const std::size_t first = i * slice;
    const std::size_t end = i + 1 == c_nAccountWorkers ? lstWork.size() : (i + 1) * slice;
    // The index and the bounds are captured by value, because they end with the loop pass while
    // the thread runs on. The rest is captured by reference and stays alive until the wait below.
    workers.push_back(std::make_unique<TThread>(fmt::format("CorretoraWorker{}", i), [&, i, first, end] {
      const TStopwatch watch;
      try {
        for (std::size_t index = first; index < end; ++index) results[i].push_back(CreateFileAccount(lstWork[index]));
      } catch (...) {
        // Kept for the calling thread, which rethrows it once the workers have ended.
        failures[i] = std::current_exception();
      }
      // The logged end is the last index of the slice, not the one after it.
      AppendLogPerformance(fmt::format("CorretoraU.WorkerFunction: nBroker={} nStartIndex={} nEndIndex={}",
                                       m_Corretora.CorretoraID(), first, end - 1),
                           PerformanceLogType::pltVelmar, watch.ElapsedNanos());
    }));
    workers.back()->Start();
  }
  // The results and failures may be read just after each worker has ended.
  for (const auto& worker : workers) worker->WaitFor();
  std::vector<std::unique_ptr<TRoteamentoAccount>> accounts;
  accounts.reserve(lstWork.size());
  // Going through the slots by worker index restores the order of the file.
  for (auto& result : results) {
    for (auto& account : result) accounts.push_back(std::move(account));
  }
  // The first failure by worker index goes to the caller, and the accounts created so far are
  // released with the local vector. LoadFromFile logs it.
  for (const auto& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  return accounts;
}

// The arguments follow the placeholders by position, so a new name in the text needs its value at
// the same place. OCO support is logged as defined, whatever the state of the service.
void TBrokerFiles::LogLoadedBroker(std::int32_t nVersion) const {
  AppendLogRoteamento(
      "TCorretora.LoadFromFile : nVersion={} Corretora={} CorretoraID={} AccessType={} IsTest={} HasOCOSupport={} "
      "HasSwing={} AssumeControl={} RiskThermometerEnabled={} AuthenticatePasswd={} HasBackOffice={} HasNotas={} "
      "HasExtratoCC={} HasBalance={} HasProventos={} HasRelCorretagem={} ServerHalvard={} MarginAllowed={} "
      "PositionAllowed={} Permissions={} IsTestBroker={} LogoUrl={} HasRendaFixa={} HasLocate={} HasRoutes={} "
      "HasActionMessage={} HasBuyingPower={}",
      nVersion, m_Corretora.Nome(), m_Corretora.CorretoraID(), EnumName(m_Corretora.AccessType()),
      BoolToLogText(m_Corretora.IsTest()), BoolToLogText(m_Corretora.Definition().OCOSupport()),
      BoolToLogText(m_Corretora.Definition().HasSwing()), BoolToLogText(m_Corretora.Definition().AssumeOCOControl()),
      BoolToLogText(m_Corretora.Definition().RiskThermometerEnabled()),
      BoolToLogText(m_Corretora.Definition().AuthenticatePasswd()),
      BoolToLogText(m_Corretora.Definition().HasBackOffice()), BoolToLogText(m_Corretora.Definition().HasNotas()),
      BoolToLogText(m_Corretora.Definition().HasExtratoCC()), BoolToLogText(m_Corretora.Definition().HasBalance()),
      BoolToLogText(m_Corretora.Definition().HasProventos()),
      BoolToLogText(m_Corretora.Definition().HasRelCorretagem()),
      BoolToLogText(m_Corretora.Definition().ServerHalvard()), ToString(m_Corretora.Definition().MarginAllowed()),
      ToString(m_Corretora.Definition().PositionAllowed()), m_Corretora.Capabilities().PermissionsToText(),
      BoolToLogText(m_Corretora.Definition().IsTestBroker()), m_Corretora.Definition().LogoUrl(),
      BoolToLogText(m_Corretora.Definition().HasRendaFixa()), BoolToLogText(m_Corretora.Definition().HasLocate()),
      BoolToLogText(m_Corretora.Definition().HasRoutes()), BoolToLogText(m_Corretora.Definition().HasActionMessage()),
      BoolToLogText(m_Corretora.Definition().HasBuyingPower()));
}

// Removing files.

void TBrokerFiles::RemoveFile() const {
  // Both names have to go. If the old file stayed, the next LoadFromFile would rename it and bring
  // the broker's data back.
  for (const std::string& path : {OldBrokerFilePath(m_Corretora.CorretoraID()), BrokerFileName()}) {
    if (FileExists(path)) DeleteFile(path);
  }
}

// The account file is shared by the broker's accounts, so deleting it takes the sections of the
// others too. SaveAccountsToFile builds it again from the accounts in the map.
void TBrokerFiles::RemoveAccountFile(const std::string& strAcc) {
  for (const std::string& path : {AccountOrdersFileV1Path(m_Corretora.CorretoraID(), strAcc), AccountsFileName()}) {
    if (FileExists(path)) DeleteFile(path);
  }
}

// The account file.

void TBrokerFiles::SaveBroker() {
  // The permission to save covers the broker file alone. The account file is written either way.
  if (m_Corretora.CanSave()) SaveToFile();
  SaveAccountsToFile();
}

void TBrokerFiles::SaveAccountsToFile() {
  // The places belong to the file as it was, and a rewrite moves the sections.
  m_dctFileAccounts.clear();
  // Without accounts nothing is written, and a file already on the disk stays there.
  if (m_Corretora.Accounts().AccountItems().Count() == 0) {
    m_pfhAccountsFile.reset();
    return;
  }
  const std::string path = AccountsFileName();
  // Next to the target, so the rename stays within one folder.
  const std::string temporary = path + ".temp";
  // Held by pointer so that the file's bytes, tens of megabytes after a busy day, are given back after DLLFinalize.
  auto built = std::make_unique<TSectionedBinaryWriter>();
  try {
    TSectionedBinaryWriter& writer = *built;
    // Each account appends its own section, in the order of the map.
    for (const auto& account : m_Corretora.Accounts().AccountItems().Values()) account->Files().SaveAccount(writer);
    // The orders that the last save or load left need neither a rewrite nor the wait for the disk.
    const std::vector<TByteSpan> pieces = writer.Pieces();
    // The pieces point into the writer, so it has to live until they have been compared and
    // written.
    if (!FileHolds(path, pieces)) {
      {
        // The inner block closes the exclusive handle before the rename, which has to be able to
        // move the file.
        TFile output(temporary, TFileMode::fmCreate, TFileShare::fsExclusive);
        AppendLogRoteamento("TCorretora.SaveAccountsToFile: Creating file {}", temporary);
        WriteAccountFile(output, pieces);
        // The data has to be on the disk before the rename gives it the real name. Otherwise a
        // power loss could leave a complete name on incomplete content.
        output.Flush();
        AppendLogRoteamento("TCorretora.SaveAccountsToFile: Flushing {}", path);
      }
      // The rename replaces the old file in one step: deleting it first would leave none to a kill in between.
      if (!RenameFile(temporary, path)) {
        // Thrown so that a failed rename takes the same path as a failed write: one log entry and
        // the removal of the temporary file.
        throw EFCreateError(
            fmt::format("Cannot rename \"{}\" to \"{}\". {}", temporary, path, std::generic_category().message(errno)));
      }
    }
  } catch (...) {
    TExceptionObject::SilentException(this, fmt::format("TCorretora.SaveAccountsToFile: Broker={} ERROR=\"{}\"",
                                                        m_Corretora.CorretoraID(), CurrentExceptionMessage()));
    // Removes what was written so far. The account file itself was touched by nothing before the
    // rename, so its former content remains.
    DeleteFile(temporary);
  }
  ReleaseLater(std::move(built));
  // The helper holds the bytes from before the save. Moving it out leaves null, so the next
  // AccountsFile call opens the file again and sees the new content.
  ReleaseLater(std::move(m_pfhAccountsFile));
}

// Second half of the load, after LoadFromFile has created the accounts. The list is released at
// the end, so a repeated call returns at once.
void TBrokerFiles::PopulateDictionaryWithLoadedAccountsFromFile() {
  if (!m_lstAccountsLoadedFromFile) return;
  const TStopwatch watch;
  // Without the account file each account reads the order files of its own that older versions left.
  if (!LoadAccountsFromFile()) {
    // If LoadAccountsFromFile failed partway, the accounts it had already moved are null entries
    // here and are passed over. The rest are loaded from their own files.
    for (auto& account : *m_lstAccountsLoadedFromFile) {
      // A second entry of one account is dropped, not loaded again.
      if (!account || m_Corretora.Accounts().FindAccount(account->AccountID())) continue;
      // The map takes ownership, and the reference is used from here on because the list entry is
      // now null.
      TRoteamentoAccount& loaded = *m_Corretora.Accounts().AddAccountToDictionary(std::move(account), false, false);
      // LoadAccountsFromFile passes false in the same place, as the orders then come from the
      // sections of the account file.
      loaded.Files().LoadFromFile(true);
      loaded.SubAccounts().PopulateDictionaryWithLoadedSubAccountsFromFile();
    }
  }
  m_lstAccountsLoadedFromFile.reset();
  // The time includes the read of the account file, not just the moves into the map.
  if (const std::int64_t elapsed = watch.ElapsedNanos(); elapsed > c_nSlowPopulateNs) {
    AppendLogPerformance("TCorretora.PopulateDictionaryWithLoadedAccountsFromFile", PerformanceLogType::pltRoteamento,
                         elapsed);
  }
}

// Opens the file on first use and keeps it for later calls. The path contains the user key, so a
// change of user makes the names differ and opens that user's file.
TVelmarFileHelper& TBrokerFiles::AccountsFile() {
  const std::string path = AccountsFileName();
  if (!m_pfhAccountsFile || m_pfhAccountsFile->FileName() != path) {
    m_pfhAccountsFile = std::make_unique<TVelmarFileHelper>(path, false);
  }
  return *m_pfhAccountsFile;
}

// Expects the reader at the start of a section, after BeginRead, and leaves it at the account's
// orders. The caller closes the section with SkipCurrent.
std::string TBrokerFiles::EnterAccountSection(TSectionedBinaryReader& in) {
  in.Int32();  // the broker id, which the file's name already gives
  // Read just to move past it to the account id.
  std::string accountID = in.Text(c_SectionAccountID);
  // The place is taken after the id, so a later seek lands directly on the orders. If an id occurs
  // twice, the later section wins.
  m_dctFileAccounts[accountID] = static_cast<std::int64_t>(in.Position());
  return accountID;
}

// Works in two passes: the waiting accounts enter the broker's map first, then the sections are
// walked and their orders go to the accounts found there. An empty file still gives true. False
// sends the caller to the accounts' own files.
bool TBrokerFiles::LoadAccountsFromFile() {
  m_dctFileAccounts.clear();
  const std::string path = AccountsFileName();
  if (!FileExists(path)) {
    AppendLogRoteamento("TCorretora.LoadAccountsFromFile: File {} does not exist", path);
    return false;
  }
  try {
    AppendLogRoteamento("TCorretora.LoadAccountsFromFile: Loading accounts from file {}", path);
    // Opened anew even if a helper exists, so the load sees the file as it is on the disk now.
    m_pfhAccountsFile = std::make_unique<TVelmarFileHelper>(path, false);
    std::size_t fromBrokerFile = 0;
    if (m_lstAccountsLoadedFromFile) {
      fromBrokerFile = m_lstAccountsLoadedFromFile->size();
      for (auto& account : *m_lstAccountsLoadedFromFile) {
        // A second entry of one account is dropped, not loaded again.
        if (!account || m_Corretora.Accounts().FindAccount(account->AccountID())) continue;
        // Has to happen before the sections are read, since these look the account up in the map.
        TRoteamentoAccount& loaded = *m_Corretora.Accounts().AddAccountToDictionary(std::move(account), false, false);
        loaded.Files().LoadFromFile(false);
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
      // A value that no position has, so the first pass runs. After that, a pass that did not move
      // the reader ends the loop instead of repeating forever.
      std::size_t last = SIZE_MAX;
      while (in.Position() != last && in.Position() < size) {
        last = in.Position();
        in.BeginRead();
        // Each section is guarded by itself, so a broken one costs its own account's orders and
        // the walk goes on with the next.
        Guarded(
            [&] {
              const std::string accountID = EnterAccountSection(in);
              // A section of an unknown account is passed over. Its place has been noted by then.
              if (TRoteamentoAccount* account = m_Corretora.Accounts().FindAccount(accountID)) {
                account->Files().LoadOrdersFromStreamV2(in);
                ++loaded;
              }
            },
            [this](const std::string& error) {
              AppendLogError("TCorretora.LoadAccountsFromFile: Broker={} Exception={}", m_Corretora.CorretoraID(),
                             error);
            });
        // Outside the guard, so the reader leaves the section whether its orders were read in
        // full, in part or not at all.
        in.SkipCurrent();
      }
    }
    // The difference is logged and changes nothing. With 12 accounts in the broker file and 11
    // sections loaded, the method still returns true.
    if (fromBrokerFile != loaded) {
      AppendLogError(
          "TCorretora.LoadAccountsFromFile: Broker={} Mismatch on loaded accounts {} in broker file vs {} "
          "orders file.",
          m_Corretora.CorretoraID(), fromBrokerFile, loaded);
    }
    AppendLogRoteamento("TCorretora.LoadAccountsFromFile: Loaded {} accounts from file", loaded);
    return true;
  } catch (...) {
    // Accounts moved before the failure stay in the broker's map.
    TExceptionObject::SilentException(this, fmt::format("TCorretora.LoadAccountsFromFile: Broker={} ERROR=\"{}\"",
                                                        m_Corretora.CorretoraID(), CurrentExceptionMessage()));
    return false;
  }
}

// Notes where each account's orders begin without loading them, so that LoadAccountOrdersFromFile
// can seek to one account later. Here a broken section ends the walk, unlike in
// LoadAccountsFromFile, and the places found before it are kept.
void TBrokerFiles::LoadAccountFileOffsets() {
  try {
    TVelmarFileHelper& file = AccountsFile();
    const std::size_t size = file.StreamMem().size();
    AppendLogRoteamento("TCorretora.LoadAccountFileOffsets {} BrokerID={} FileSize={}", file.FileName(),
                        m_Corretora.CorretoraID(), size);
    if (size == 0) return;
    TSectionedBinaryReader& in = file.Reader();
    in.Seek(0);
    std::size_t last = SIZE_MAX;
    // Ends at the end of the file or when a pass has not moved the reader.
    while (in.Position() != last && in.Position() < size) {
      last = in.Position();
      in.BeginRead();
      EnterAccountSection(in);
      in.SkipCurrent();
    }
  } catch (...) {
    TExceptionObject::SilentException(this, fmt::format("TCorretora.LoadAccountFileOffsets: Broker={} ERROR=\"{}\"",
                                                        m_Corretora.CorretoraID(), CurrentExceptionMessage()));
    CopyAccountsFileToErrorFolder();
  }
}

// Loads one account's orders, by a seek if places are known and by a walk over the sections
// otherwise. Failures are logged and do not reach the caller.
void TBrokerFiles::LoadAccountOrdersFromFile(TRoteamentoAccount& Account) {
  try {
    TVelmarFileHelper& file = AccountsFile();
    const std::size_t size = file.StreamMem().size();
    // An empty file holds no orders, and the account is left as it is.
    if (size == 0) return;
    AppendLogRoteamento(
        "TCorretora.LoadAccountOrdersFromFile: Loading orders from file {} previously loaded dictionary has {} "
        "FileSize={}",
        file.FileName(), m_dctFileAccounts.size(), size);
    TSectionedBinaryReader& in = file.Reader();
    if (m_dctFileAccounts.empty()) {
      in.Seek(0);
      std::size_t last = SIZE_MAX;
      while (in.Position() != last && in.Position() < size) {
        last = in.Position();
        in.BeginRead();
        // Entering a section reads its id, after which the reader stands at the orders, as
        // LoadOrdersFromStreamV2 needs.
        if (EnterAccountSection(in) == Account.AccountID()) {
          Account.Files().LoadOrdersFromStreamV2(in);
          // Closes the section that BeginRead opened before leaving the loop early.
          in.SkipCurrent();
          return;
        }
        in.SkipCurrent();
      }
      return;
    }
    const auto place = m_dctFileAccounts.find(Account.AccountID());
    // An account without a noted place, or a seek that fails, loads nothing and is not logged as
    // an error.
    if (place == m_dctFileAccounts.end() || !file.Seek(static_cast<std::int32_t>(place->second))) return;
    // No section header is read here, because the noted place lies behind the account id.
    Account.Files().LoadOrdersFromStreamV2(in);
  } catch (...) {
    TExceptionObject::SilentException(
        this, fmt::format("TCorretora.LoadAccountOrdersFromFile: Could not load account {} from file. Error={}",
                          Account.AccountID(), CurrentExceptionMessage()));
    CopyAccountsFileToErrorFolder();
  }
}

// A broken account file is kept for diagnosis; the copy may fail without harm.
void TBrokerFiles::CopyAccountsFileToErrorFolder() const {
  // Called from catch blocks, so an exception of its own must not leave it.
  try {
    const std::string folder = BrokerErrorFolder();
    // The folder may not exist before the first broken file.
    ForceDirectories(folder);
    const std::string path = AccountsFileName();
    // The time in the name keeps copies made at different seconds apart. In the pattern nn stands
    // for the minutes, since mm is the month, and the dashes avoid the colon, which Windows file
    // names do not allow.
    CopyFile(path, JoinPath(folder, fmt::format("CorretoraError_{}_{}", FormatDateTime("dd-mm-yyyy_hh-nn-ss", Now()),
                                                ExtractFileName(path))));
  } catch (...) {
  }
}

}  // namespace velmar
