// The order and trade files of an account: today's orders in its section of the broker's accounts file, its trades in
// a file of its own, and the older per-account order and trade files that are still read.
#include <fmt/core.h>

#include <array>
#include <cmath>
#include <exception>
#include <memory>
#include <vector>

#include "core/buffered_binary_file.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "core/sectioned_binary.h"
#include "core/text_utils.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/thread.h"
#include "routing/accounts/account_files.h"
#include "routing/accounts/account_order_files.h"
#include "routing/accounts/account_services.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/orders/order_record.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/position_services.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {
namespace {

// Orders beyond this count are summed up in one line rather than logged one by one.
constexpr std::int32_t c_nMaxLoggedOrders = 1000;
// A version-1 trade file goes through a buffer of this size.
constexpr std::size_t c_nTradeFileV1Buffer = 0x80000;

// Decides both whether the sub-accounts' file is written and whether it is read, so a change here
// moves saving and loading together.
bool IsOfficeOrManager(TUserType type) { return type == TUserType::utPropOffice || type == TUserType::utPropManager; }

// " (Creation=... Access=...) " when the file system gives the file's birth time; nothing otherwise.
std::string FileTimesText(const std::string& path, std::string_view closing) {
  const auto times = GetFileTimes(path);
  // `closing` is dropped along with the times. The loaders pass the file size in it, so their log
  // lines show FileSize only where the birth time is known.
  if (!times || !times->bBirthTime) return {};
  constexpr std::string_view mask = "d/m/y hh:mm:ss.zzz";
  return fmt::format(" (Creation={} Access={}){}", FormatDateTime(mask, times->dtCreated),
                     FormatDateTime(mask, times->dtAccessed), closing);
}

std::string BrokerageText(const TRoteamentoOrder& order) { return CurrToStr(order.m_Details.m_curBrokerage); }

// A version-1 trade file holds its records as version 2.
PositionTradeRec ReadTradeRecordV1(TVelmarBinaryReader& in) {
  // Each read moves the file on, so these statements must stay in the order in which the fields
  // lie in the record.
  PositionTradeRec trade;
  trade.strAccID = in.ReadAnsiString(2);
  trade.strClOrdID = in.ReadAnsiString(2);
  trade.AssetID = TAssetIdentifier::FromString2(in.ReadAnsiString(2));
  trade.dtDate = in.ReadDouble();
  trade.nQtd = in.ReadInt64();
  trade.dPrice = in.ReadDouble();
  trade.Side = static_cast<TOrderSide>(in.ReadByte());
  trade.nWalletID = in.ReadInt64();
  return trade;
}

// A day of many orders is sized from its first records, with an eighth to spare, so that the section is not copied
// and refilled each time it outgrows its room; a guess short of the rest only grows the room as before.
constexpr std::size_t c_nSampledOrderRecords = 256;

// `sampled` must not be zero. For example, 256 records in 102,400 bytes have a mean of 400; with
// 1,000 orders still to come, the room asked for is 1,000 * (400 + 50) + 4 = 450,004 bytes.
void ReserveForOrders(TByteWriter& Writer, std::size_t sampledBytes, std::size_t sampled, std::size_t rest) {
  const std::size_t mean = sampledBytes / sampled;
  Writer.Reserve(rest * (mean + mean / 8) + sizeof(std::uint32_t));  // and the checksum after them
}

// Walks the list ahead of its writer, one place at each step: the orders at each distance bring one level more of
// their record into the caches, the farthest the order itself, the nearest its executions.
class TOrderPrefetch {
 public:
  // Step 0 starts farthest ahead and the last step four records ahead; with three steps the
  // distances would be 12, 8 and 4. In a list shorter than a distance, that iterator starts at the
  // end and its step does nothing.
  TOrderPrefetch(TOrderList::const_iterator First, TOrderList::const_iterator Last) : m_End(Last) {
    for (int step = 0; step < TOrderRecord::c_nPrefetchSteps; ++step) {
      auto& ahead = m_arAhead[step];
      ahead = First;
      const std::size_t distance = c_nPrefetchDistance * (TOrderRecord::c_nPrefetchSteps - step);
      for (std::size_t i = 0; i < distance && ahead != m_End; ++i) ++ahead;
    }
  }

  void Step() {
    for (int step = 0; step < TOrderRecord::c_nPrefetchSteps; ++step) {
      auto& ahead = m_arAhead[step];
      // Near the end of the run the farther iterators arrive first and stay there, while the
      // nearer ones still move on. They must not pass m_End, which in a run is the first order of
      // the next one.
      if (ahead == m_End) continue;
      if (*ahead) TOrderRecord::Prefetch(**ahead, step);
      ++ahead;
    }
  }

 private:
  // Records between two steps: enough for a step's loads to arrive before the next step reads them.
  static constexpr std::size_t c_nPrefetchDistance = 4;

  TOrderList::const_iterator m_End;
  std::array<TOrderList::const_iterator, TOrderRecord::c_nPrefetchSteps> m_arAhead;
};

// The records of the orders from First to Last, one after the other. Only steps the iterators, which reads the list and
// changes nothing in it, so that runs of one list may be written on several threads at once.
void WriteOrderRecords(TByteWriter& Writer, TOrderList::const_iterator First, TOrderList::const_iterator Last) {
  // Fixed before the loop, so that the sample below can tell how many records are still to come.
  const std::size_t count = static_cast<std::size_t>(Last - First);
  // The writer may already hold the head of the account's section, so the sample is measured from
  // here and counts the bytes of order records alone.
  const std::size_t start = Writer.Position();
  std::size_t written = 0;
  TOrderPrefetch ahead(First, Last);
  for (auto order = First; order != Last; ++order) {
    // Comes before the write, and once for each order, so that the prefetching keeps its distance
    // ahead of the record being written.
    ahead.Step();
    TOrderRecord(**order).ToStream(Writer);
    // True at most once, after the 256th record, and only when more follow: a list of 256 orders
    // reserves nothing, one of 300 reserves room for the last 44.
    if (++written == c_nSampledOrderRecords && count > written) {
      ReserveForOrders(Writer, Writer.Position() - start, written, count - written);
    }
  }
}

// A day of more orders than this is written in runs of consecutive orders, each on a thread of its own; the calling
// thread writes the first run and waits for the others, so that nothing changes the orders meanwhile. Writing records
// waits on memory, the orders lying scattered over the day, and several threads wait on it side by side.
constexpr std::size_t c_nMinOrdersInRuns = 4'096;
// Six runs take five threads besides the calling one.
constexpr std::size_t c_nOrderRuns = 6;

// Each run's bytes go into the writer's file in order, as they were built. A run that fails fails the whole, as one
// writer's failure would; the first in the list's order is the one thrown.
void WriteOrderRuns(TSectionedBinaryWriter& Writer, const TOrderList& Orders) {
  // Placing an iterator may move the list's finger, which no other thread must see move: all are placed here.
  std::array<TOrderList::const_iterator, c_nOrderRuns + 1> bounds;
  // Multiplying before dividing spreads the remainder over the runs and puts the last bound
  // exactly at the end. For 5,000 orders the bounds are 0, 833, 1666, 2500, 3333, 4166 and 5000,
  // so the runs touch without a gap or an overlap.
  for (std::size_t run = 0; run <= c_nOrderRuns; ++run)
    bounds[run] = Orders.begin() + static_cast<std::ptrdiff_t>(Orders.size() * run / c_nOrderRuns);
  // Each run writes only the slot of its own index in these two arrays, and they are read after
  // all the threads have been waited for, so they need no lock.
  std::array<std::unique_ptr<TByteWriter>, c_nOrderRuns> runs;
  std::array<std::exception_ptr, c_nOrderRuns> failures;
  const auto build = [&](std::size_t run) {
    // Nothing may escape from here. On a worker, the failure has to be carried back to the calling
    // thread; on the calling thread, which builds run 0, an exception would skip the waiting below
    // while the workers still use the bounds and slots of this frame.
    try {
      auto piece = std::make_unique<TByteWriter>();
      WriteOrderRecords(*piece, bounds[run], bounds[run + 1]);
      runs[run] = std::move(piece);
    } catch (...) {
      failures[run] = std::current_exception();
    }
  };
  {
    std::vector<std::unique_ptr<TThread>> workers;
    for (std::size_t run = 1; run < c_nOrderRuns; ++run) {
      // `run` is captured by value because the loop goes on changing it; `build` is captured by
      // reference and outlives the workers, which are gone at the end of this block.
      workers.push_back(std::make_unique<TThread>(fmt::format("AccountFileRun{}", run), [&build, run] { build(run); }));
      workers.back()->Start();
    }
    build(0);
    for (const auto& worker : workers) worker->WaitFor();
  }
  // Looked through before any run is spliced, so that a failure in one run leaves none of the
  // orders' bytes in the section.
  for (const auto& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  // The order of the runs is the order of the list, which the loader relies on:
  // ClearOldOrdersAfterLoad expects closed orders at the front.
  for (auto& run : runs) Writer.Splice(std::move(run));
}

}  // namespace

// Broker 12 and account 345 give a file name of 12_345 followed by the ending. The broker's id is
// part of it because accounts of two brokers may have the same id. Savers and loaders all build
// their paths here, so a change to the pattern leaves the existing files unfound.
std::string TAccountFiles::AccountFilePath(std::string_view strEnding) const {
  return JoinPath(JoinPath(GetUserDirPath(), "roteamento"),
                  fmt::format("{}_{}{}", m_Account.GetCorretoraID(), EscapeFileName(m_Account.AccountID()), strEnding));
}

// While m_bCanSave is false neither the files nor the registry are touched. For a mocked broker
// SaveAccountFiles returns at once, but the brokerage rules are still saved. An exception from the
// orders' section passes through here, and the rules are then not saved.
void TAccountFiles::SaveAccount(TSectionedBinaryWriter& Writer) {
  if (!m_bCanSave) return;
  SaveAccountFiles(Writer);
  m_Account.BrokerageRules().SaveToReg();
}

// The orders go into the writer that the caller shares among accounts, while trades and
// sub-accounts go to files of their own. A failure in the orders is thrown on to the caller; one
// in the trades is handled inside SaveTrades.
void TAccountFiles::SaveAccountFiles(TSectionedBinaryWriter& Writer) {
  if (m_Account.Broker().IsMocked()) return;
  SaveOrdersToStream(Writer);
  SaveTrades();
  if (IsOfficeOrManager(m_Account.UserType()) && m_Account.SubAccounts().ValidSubAccounts())
    m_Account.SubAccounts().SaveSubAccountsToFile();
}

// Writes one account's section: broker id, account id, version, holder's name, order count, the
// order records and the checksum. ReadOrdersSection takes it up at the version, so whoever reads
// the section must have consumed the two ids first. A change in the fields or their order has to
// be made in both methods.
void TAccountFiles::SaveOrdersToStream(TSectionedBinaryWriter& Writer) const {
  Writer.BeginSection();
  try {
    Writer.Int32(m_Account.GetCorretoraID());
    Writer.Text(m_Account.AccountID(), AnsiStr16);
    Writer.Int32(c_nAccountSectionVersion);
    Writer.Text(m_Account.NomeTitular(), AnsiStr16);
    const std::size_t count = m_Account.OrdersToday().size();
    Writer.Int32(static_cast<std::int32_t>(count));
    const TOrderList& orders = m_Account.OrdersToday();
    // Exactly 4,096 orders still go through the single writer; 4,097 are split into runs. Both
    // ways put the records in the list's order.
    if (count > c_nMinOrdersInRuns) {
      WriteOrderRuns(Writer, orders);
    } else {
      WriteOrderRecords(Writer, orders.begin(), orders.end());
    }
    // ReadOrdersSection stops before this value. After a load the sum is built again from the
    // orders that were kept.
    Writer.UInt32(m_Fields.nChecksum);
  } catch (...) {
    // The broker's file goes on with the next account's section.
    Writer.EndSection();
    // Thrown on after the section is closed, so that the caller learns of the failure while the
    // writer is no longer inside a section.
    throw;
  }
  Writer.EndSection();
}

void TAccountFiles::SaveTrades() const {
  // Without trades nothing is written, and a file from an earlier save stays as it is.
  if (m_Account.AccountTrades().empty()) return;
  const auto path = AccountFilePath(c_strTradeFileEnding);
  // Declared outside the guarded function so that the error line can show how far the save came:
  // both are still 0 when building the file failed, and hold its figures when replacing the file
  // did.
  std::size_t bytes = 0;
  std::size_t saved = 0;
  Guarded(
      [&] {
        AppendLogRoteamento("TRoteamentoAccount.SaveTrades Start : strPath={} nVersion={}", path, c_nTradeFileVersion);
        // The whole file is built in memory first, so a failure while building leaves the file on
        // disk as it was.
        const TBytes file = BuildTradeFile(m_Account.AccountTrades());
        saved = m_Account.AccountTrades().size();
        bytes = file.size();
        ReplaceFile(path, file);
        AppendLogRoteamento(
            "TRoteamentoAccount.SaveTrades End : nTotalTradesCount={} nSavedTradesCount={} nMemoryStreamSize={} "
            "strPath={}{}",
            m_Account.AccountTrades().size(), saved, bytes, path, FileTimesText(path, " "));
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(this, "TRoteamentoAccount.SaveTradesToFile: Exception=" + error);
        AppendLogRoteamento(
            "TRoteamentoAccount.SaveTrades Error : nTotalTradesCount={} nSavedTradesCount={} nMemoryStreamSize={} "
            "strPath={}",
            m_Account.AccountTrades().size(), saved, bytes, path);
      });
}

void TAccountFiles::LoadFromFile(bool bLoadOrders) {
  if (m_Account.Broker().IsMocked()) return;
  // Guards each load by itself and names it in the report, so that a failure in one, such as the
  // orders, does not keep the trades from being loaded.
  const auto step = [this](std::string_view name, auto&& load) {
    GuardedSilent(this, fmt::format("TRoteamentoAccount.{}: Exception=", name), load);
  };
  if (IsOfficeOrManager(m_Account.UserType()))
    step("LoadSubAccountsFromFile", [this] { m_Account.SubAccounts().LoadSubAccountsFromFile(); });
  if (bLoadOrders) step("LoadOrdersFromFile", [this] { LoadOrdersFromFile(); });
  step("LoadTradesFromFile", [this] { LoadTradesFromFile(); });
}

// The existence of the newer file decides. If it exists but can't be read, the older one is not
// tried; if neither exists, the version-1 loader finds nothing to read and leaves the list as it
// was.
void TAccountFiles::LoadOrdersFromFile() {
  const auto pathV2 = AccountFilePath(c_strOrderFileV2Ending);
  if (FileExists(pathV2)) {
    LoadOrdersFromFileV2(pathV2);
  } else {
    LoadOrdersFromFileV1(AccountFilePath(c_strOrderFileV1Ending));
  }
}

// For a section within a stream that the caller holds, already placed after the ids. Errors are
// not caught here, unlike in the loaders that open a file themselves.
void TAccountFiles::LoadOrdersFromStreamV2(TByteReader& Stream) {
  ReadOrdersSection(Stream);
  ClearOldOrdersAfterLoad("TRoteamentoAccount.LoadOrdersFromFileV2 : REMOVE");
}

// Appends the orders of one section to today's list, starting at the version number. Both the
// broker's accounts file and the account's own version-2 file are read through it. It neither
// removes old orders nor touches the checksum or positions; each caller has
// ClearOldOrdersAfterLoad do that next.
void TAccountFiles::ReadOrdersSection(TByteReader& Stream) {
  const std::int32_t version = Stream.Int32();
  const std::string titular = Stream.Text(AnsiStr16);
  const bool detailed = TRoteamentoAccount::DetailedOrderLogging();
  // No orders are read from such a section. What is left decides only how it is reported: more
  // than 8 bytes count as an error, 8 or fewer as a section without content.
  if (version < 2) {
    if (Stream.Remaining() > 8) {
      TExceptionObject::SilentException(
          this, fmt::format("TRoteamentoAccount.LoadOrdersFromFileV2: Different version ERROR nVersion={} "
                            "FileStream.Size={} FileStream.Position={}",
                            version, Stream.Size(), Stream.Position()));
    } else {
      AppendLogRoteamento(
          "TRoteamentoAccount.LoadOrdersFromFileV2 File Without Trades : nVersion={} FileStream.Size={} "
          "FileStream.Position={}",
          version, Stream.Size(), Stream.Position());
    }
  } else {
    if (titular != m_Account.NomeTitular()) {
      if (detailed) {
        AppendLogRotOptional("TRoteamentoAccount.LoadOrdersFromFileV2: Change name | Old Titular={} | New Titular={}",
                             MaskText(m_Account.NomeTitular()), MaskText(titular));
      }
      // Set after the log line, which still needs the account's former name. The names are masked
      // there because they belong to a person.
      m_Account.SetNomeTitular(titular);
    }
    const std::int32_t total = Stream.Int32();
    if (detailed) {
      AppendLogRotOptional(
          "TRoteamentoAccount.LoadOrdersFromFileV2 : nOrderTotal={} nVersion={} FileStream.Size={} "
          "FileStream.Position={}",
          total, version, Stream.Size(), Stream.Position());
      if (total > c_nMaxLoggedOrders) {
        AppendLogRotOptional(
            "TRoteamentoAccount.LoadOrdersFromFileV2 : Corretora={} BrokerID={} Conta={} Log omitido pois é muito "
            "extenso",
            m_Account.BrokerFacts().GetCorretoraName(), m_Account.GetCorretoraID(), m_Account.AccountID());
      }
    }
    // The number comes from the file, so it goes through CheckedCount before it bounds the loop.
    const std::size_t count = Stream.CheckedCount(total);
    for (std::size_t index = 0; index < count; ++index) {
      auto order = std::make_unique<TRoteamentoOrder>(m_Account.OrderServices(), nullptr);
      TOrderRecord(*order).FromStream(Stream);
      if (detailed && total <= c_nMaxLoggedOrders) {
        AppendLogRotOptional(
            "TRoteamentoAccount.LoadOrdersFromStreamV2 : Corretora={} BrokerID={} Conta={} ClOrdID={} MessageID={} "
            "VelmarID={} LastUpdate={} Brokerage={}",
            m_Account.BrokerFacts().GetCorretoraName(), m_Account.GetCorretoraID(), m_Account.AccountID(),
            order->ClOrdID(), order->MessageID(), order->VelmarID(), DateTimeToLogStr(order->LastUpdate()),
            BrokerageText(*order));
      }
      // Added only once its record has been read in full. If a later record throws, the earlier
      // orders stay in the list, and LoadOrdersFromFileV2 then frees them.
      m_Account.GetTodayOrders().push_back(std::move(order));
    }
  }
}

// Finishes each load of orders: drops those closed before today, then adds up the checksums of the
// rest and applies them to the positions. It relies on the list's order, since it stops at the
// first order that stays.
void TAccountFiles::ClearOldOrdersAfterLoad(std::string_view strRemoveHead) {
  // The whole part of a date is its day and the fraction its time, so both sides are floored
  // before they are compared. With the clock at 45001.2, an order closed at 45000.9 goes (45000 <
  // 45001) and one closed at 45001.1 stays.
  const TDateTime today = std::floor(m_Account.Services().PositionServices().ServerClock(false));
  const bool detailed = TRoteamentoAccount::DetailedOrderLogging();
  // The list is sorted with closed orders first: the old ones stand at its front.
  while (!m_Account.GetTodayOrders().empty()) {
    const TRoteamentoOrder& first = *m_Account.GetTodayOrders().front();
    // A close date of 0 marks an order that is not closed. It must be tested by itself, because 0
    // is also less than any present day and the order would be removed.
    if (first.CloseDate() == 0 || !(std::floor(first.CloseDate()) < today)) break;
    if (detailed) {
      AppendLogRotOptional("{} Corretora={} BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID={} CreateDate={}",
                           strRemoveHead, m_Account.BrokerFacts().GetCorretoraName(), m_Account.GetCorretoraID(),
                           m_Account.AccountID(), first.ClOrdID(), first.MessageID(), first.VelmarID(),
                           DateTimeToLogStr(first.Date()));
    }
    // Must come before the erase, which destroys the order: afterwards `first` would refer to
    // nothing, and the waiting list could still hold its address.
    m_Account.CancelThenZero().ForgetWaitingToCancel(&first);
    m_Account.GetTodayOrders().erase(m_Account.GetTodayOrders().begin());
  }
  // Runs after the removal, so that old orders count neither in the checksum nor in the positions.
  // The sum is added to what nChecksum holds, which is why the loaders that open a file set it to
  // 0 first.
  for (const auto& order : m_Account.GetTodayOrders()) {
    m_Fields.nChecksum += order->m_Checksum.Checksum();
    m_Account.UpdatePositions(*order, {});
  }
}

void TAccountFiles::LoadOrdersFromFileV2(const std::string& strPath) {
  m_Fields.nChecksum = 0;
  try {
    const TBytes file = ReadFileBytes(strPath);
    AppendLogRoteamento("TRoteamentoAccount.LoadOrdersFromFileV2: strPath={}{}", strPath,
                        FileTimesText(strPath, fmt::format(" FileSize={}", file.size())));
    if (file.empty()) {
      AppendLogRotOptional("TRoteamentoAccount.LoadOrdersFromFileV2 : EmptyFile Path={}", strPath);
    } else {
      TByteReader reader(file);
      ReadOrdersSection(reader);
    }
  } catch (const std::exception& error) {
    TExceptionObject::SilentException(this, fmt::format("TRoteamentoAccount.LoadOrdersFromFileV2: {}", error.what()));
    AppendLogRoteamento("TRoteamentoAccount.LoadOrdersFromFileV2 Error : nVersion={} strPath={}", -1, strPath);
    // A file read in part is dropped whole rather than kept up to the failure. The call below then
    // finds an empty list, and the checksum stays 0.
    m_Account.FreeTodayOrders();
  }
  ClearOldOrdersAfterLoad("TRoteamentoAccount.LoadOrdersFromFileV2 : REMOVE");
}

// Reads the older format, made of blocks of one fixed size that hold order and execution records.
// A missing file is no error. As in version 2, any failure frees the orders read so far, and the
// clearing of old orders runs in either case.
void TAccountFiles::LoadOrdersFromFileV1(const std::string& strPath) {
  m_Fields.nChecksum = 0;
  try {
    if (FileExists(strPath)) {
      const TBytes file = ReadFileBytes(strPath);
      const bool detailed = TRoteamentoAccount::DetailedOrderLogging();
      const auto logOrder = [&](const TRoteamentoOrder& order, std::string_view extension) {
        if (!detailed) return;
        AppendLogRotOptional(
            "TRoteamentoAccount.LoadOrdersFromFileV1 : Corretora={} BrokerID={} Conta={} ClOrdID={} MessageID={} "
            "VelmarID={} LastUpdate={} Brokerage={}{}",
            m_Account.BrokerFacts().GetCorretoraName(), m_Account.GetCorretoraID(), m_Account.AccountID(),
            order.ClOrdID(), order.MessageID(), order.VelmarID(), DateTimeToLogStr(order.LastUpdate()),
            BrokerageText(order), extension);
      };
      for (std::size_t offset = 0; offset < file.size(); offset += c_nOrderFileBlockSize) {
        // The file must be a whole number of blocks. One of two and a half blocks throws at the
        // third, when the orders of the first two are already in the list; the catch below frees
        // them.
        if (file.size() - offset < c_nOrderFileBlockSize) {
          throw EReadError(fmt::format("The order file {} ends inside a block at {}", strPath, file.size()));
        }
        const TByteSpan block = TByteSpan(file).subspan(offset, c_nOrderFileBlockSize);
        std::size_t start = 0;
        // Only the first block starts with a header, and its records begin after it. In the later
        // blocks they begin at 0.
        if (offset == 0) {
          const auto header = ReadOrderFileHeader(block);
          start = header.nRecordsStart;
          if (header.strTitular != m_Account.NomeTitular()) {
            AppendLogRotOptional(
                "TRoteamentoAccount.LoadOrdersFromFileV1: Change name | Old Titular={} | New Titular={}",
                MaskText(m_Account.NomeTitular()), MaskText(header.strTitular));
            m_Account.SetNomeTitular(header.strTitular);
          }
        }
        ScanOrderBlock(block, start, [&](const TOrderBlockRecord& record) {
          if (record.nKind == c_nBlockOrder) {
            auto order = std::make_unique<TRoteamentoOrder>(m_Account.OrderServices(), nullptr);
            TOrderRecord(*order).FromStream(record.Payload.data(), record.Payload.size());
            logOrder(*order, "");
            m_Account.GetTodayOrders().push_back(std::move(order));
          } else if (record.nKind == c_nBlockExecution && !m_Account.GetTodayOrders().empty()) {
            // The list outlives the block, so executions at the start of a block still reach an
            // order that ended the block before.
            TRoteamentoOrder& order = *m_Account.GetTodayOrders().back();
            order.m_Executions.FromStreamExecution(record.Payload.data(), record.Payload.size());
            // The execution has changed the order since its record was read, and
            // ClearOldOrdersAfterLoad will add up the checksums, so this one has to be brought up
            // to date first.
            order.m_Checksum.RefreshChecksum();
            logOrder(order, " ExtensionPackage");
          }
        });
      }
    }
  } catch (const std::exception& error) {
    TExceptionObject::SilentException(this, fmt::format("TRoteamentoAccount.LoadOrdersFromFileV1: {}", error.what()));
    m_Account.FreeTodayOrders();
  }
  ClearOldOrdersAfterLoad("TRoteamentoAccount.LoadOrdersFromFileV1 : REMOVE");
}

// Replaces the account's trades with those on file, the newer format first. The position lets go
// of the old trades before the list is replaced and takes the new ones after; this order must
// stay. A load that fails returns no trades, so the list is then left empty.
void TAccountFiles::LoadTradesFromFile() {
  static const std::string caller = "TRoteamentoAccount.LoadTradesFromFile";
  // The positions refer to the trades of the list that is replaced.
  if (m_Account.Position()) m_Account.Position()->ClearHistoryTrades(caller);
  const auto pathV2 = AccountFilePath(c_strTradeFileEnding);
  auto trades = FileExists(pathV2) ? LoadTradesFromFilePath(pathV2)
                                   : LoadTradesFromFileV1(AccountFilePath(c_strTradeFileV1Ending));
  TPositionTradeList loaded;
  loaded.reserve(trades.size());
  // Each trade gets an allocation of its own, so its address stays the same when the list is moved
  // into the account, and the position can go on referring to it.
  for (PositionTradeRec& trade : trades) loaded.push_back(std::make_unique<PositionTradeRec>(std::move(trade)));
  m_Account.GetAccountTrades() = std::move(loaded);
  if (m_Account.Position()) m_Account.Position()->AddTradesHistory(m_Account.AccountTrades(), caller);
}

// Returns the trades of a file of version 2 or 3, or an empty list when the file is missing,
// empty, of another version or unreadable. It does not throw for a std::exception, so the caller
// can't tell these cases apart; only the log does.
std::vector<PositionTradeRec> TAccountFiles::LoadTradesFromFilePath(const std::string& strPath) {
  std::vector<PositionTradeRec> trades;
  if (!FileExists(strPath)) return trades;
  // These three stand outside the try so that the error line can use them. A version of -1 there
  // normally means that the failure came before the version was read.
  std::int32_t version = -1;
  TBytes file;
  TByteReader reader;
  try {
    file = ReadFileBytes(strPath);
    reader = TByteReader(file);
    AppendLogRoteamento("TRoteamentoAccount.LoadTradesFromFilePath Start : strPath={}{}", strPath,
                        FileTimesText(strPath, fmt::format(" FileSize={}", file.size())));
    if (file.empty()) {
      AppendLogRotOptional("TRoteamentoAccount.LoadTradesFromFilePath : EmptyFile Path={}", strPath);
      return trades;
    }
    version = reader.Int32();
    if (version == 2 || version == 3) {
      const auto counts = ReadTradeRecords(reader, version, trades);
      if (version == 2) {
        AppendLogRoteamento("TRoteamentoAccount.LoadTradesFromFileV2 : nTradeTotal={} nTradeCount={}", counts.nTotal,
                            counts.nRead);
      } else {
        AppendLogRoteamento("TRoteamentoAccount.LoadTradesFromFileV3 : nTradeTotal={} nTradeCount={}", counts.nTotal,
                            counts.nRead);
      }
      return trades;
    }
    // Reached only for a version that is not read here. A file of up to 8 bytes has room for
    // little beyond the version and is taken as one without trades, so it is logged and kept.
    if (file.size() > 8) {
      TExceptionObject::SilentException(
          this, fmt::format("TRoteamentoAccount.LoadTradesFromFilePath: Different version ERROR nVersion={} "
                            "FileStream.Size={} FileStream.Position={} strPath={}",
                            version, reader.Size(), reader.Position(), strPath));
      // A file of an older version that nothing reads any more; a newer one is kept for the version that wrote it.
      if (version < 3) DeleteFile(strPath);
    } else {
      AppendLogRoteamento(
          "TRoteamentoAccount.LoadTradesFromFilePath File Without Trades : nVersion={} FileStream.Size={} "
          "FileStream.Position={} strPath={}",
          version, reader.Size(), reader.Position(), strPath);
    }
    AppendLogRoteamento(
        "TRoteamentoAccount.LoadTradesFromFilePath End : FileStream.Position={} FileStream.Size={} "
        "strPath={}",
        reader.Position(), reader.Size(), strPath);
  } catch (const std::exception& error) {
    // ReadTradeRecords fills this list as it goes, so a failure midway may leave some trades in
    // it; they are not returned.
    trades.clear();
    TExceptionObject::SilentException(this, fmt::format("TRoteamentoAccount.LoadTradesFromFilePath: {}", error.what()));
    AppendLogRoteamento(
        "TRoteamentoAccount.LoadTradesFromFilePath Error : FileStream.Position={} FileStream.Size={} nVersion={} "
        "strPath={}",
        reader.Position(), reader.Size(), version, strPath);
  }
  return trades;
}

// Reads the oldest trade format, whose version is a single byte rather than the 32-bit number of
// the later ones. A missing file or another version gives an empty list, and the End line is
// logged with a total of 0.
std::vector<PositionTradeRec> TAccountFiles::LoadTradesFromFileV1(const std::string& strPath) {
  std::vector<PositionTradeRec> trades;
  std::int32_t total = 0;
  AppendLogRoteamento("TRoteamentoAccount.LoadTradesFromFileV1 Start : strPath={}", strPath);
  try {
    if (FileExists(strPath)) {
      TVelmarBinaryReader in(strPath, c_nTradeFileV1Buffer);
      const std::uint8_t version = in.ReadByte();
      if (version != 1) {
        TExceptionObject::SilentException(
            this, fmt::format("TRoteamentoAccount.LoadTradesFromFileV1: Different version ERROR nVersion={}", version));
      } else {
        total = in.ReadInteger();
        // A count of zero or less reads nothing. If the file ends before the count is reached and
        // the read throws, the trades read so far are dropped below.
        for (std::int32_t index = 0; index < total; ++index) trades.push_back(ReadTradeRecordV1(in));
      }
    }
    AppendLogRoteamento("TRoteamentoAccount.LoadTradesFromFileV1 End : nTradeTotal={} nTradeCount={} strPath={}", total,
                        trades.size(), strPath);
  } catch (const std::exception& error) {
    // Taken before the list is cleared, so that the error line can show how many trades were read
    // before the failure.
    const auto read = trades.size();
    trades.clear();
    TExceptionObject::SilentException(this, fmt::format("TRoteamentoAccount.LoadTradesFromFileV1: {}", error.what()));
    AppendLogRoteamento("TRoteamentoAccount.LoadTradesFromFileV1 Error : nTradeTotal={} nTradeCount={} strPath={}",
                        total, read, strPath);
  }
  return trades;
}

}  // namespace velmar
