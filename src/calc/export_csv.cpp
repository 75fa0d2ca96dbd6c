/*
 * Writes the trades or bars of one asset over a range of days to a semicolon-separated file and
 * posts the outcome to the main window. RequestExport2Csv opens a view of the data and exports at
 * once if the range is there; otherwise it listens to the view, requests the older items and
 * starts a timer. A notice from the view or the timeout then leads to the same ExportCSV. The
 * state moves from waiting to written, so that later notices don't export again. After the outcome
 * is posted, the exporter leaves the view's list of listeners.
 */
#include "calc/export_csv.h"

#include <fmt/format.h>

#include <limits>
#include <optional>

#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "calc/calc_log.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "core/translator.h"
#include "loaders/agent_manager.h"
#include "loaders/calc_data_loader.h"
#include "logging/log.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/encodings.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

// Bars wait up to 30 seconds and trades up to 5 minutes. After that, whatever has arrived is
// exported.
constexpr std::uint32_t c_nBarsTimeoutMs = 30'000;
constexpr std::uint32_t c_nTradesTimeoutMs = 300'000;
constexpr std::size_t c_nWriteBufferSize = 262'144;
constexpr std::string_view c_strTimeFormat = "hh:nn:ss";

const std::string& Text(std::string_view key) { return Translate("ExportCSVU", key); }

// Lines are collected and written in blocks; a failure to create or to write is told apart from one to close.
class TBufferedLineWriter {
 public:
  explicit TBufferedLineWriter(const std::string& strPath)
      : m_File(strPath, TFileMode::fmCreate, TFileShare::fsExclusive) {
    m_strBuffer.reserve(c_nWriteBufferSize);
  }
  // In the single-byte code page, ended by a line feed alone.
  void WriteLine(std::string_view line) {
    m_strBuffer += Utf8ToAnsi(line);
    m_strBuffer += '\n';
    // Tested after a whole line is added, so a block can run slightly over the limit but no line
    // is split between two writes.
    if (m_strBuffer.size() >= c_nWriteBufferSize) FlushBuffer();
  }
  void FlushBuffer() {
    m_File.Write(std::string_view(m_strBuffer));
    m_strBuffer.clear();
  }
  // Does not write what is still in m_strBuffer. FlushBuffer has to be called first, or the last
  // lines are lost.
  void Close() { m_File.Flush(); }

 private:
  TFile m_File;
  std::string m_strBuffer;
};

// The defaults hold when the asset can't be found: two decimals for prices, whole quantities and
// no scaling.
struct TNumberFormat {
  std::int32_t nPriceDigits = 2;
  std::int32_t nQtdDigits = 0;
  double dQtdIncrement = 1;
  bool bFormatData = false;

  std::string Price(double value) const { return Number(value, nPriceDigits); }
  std::string Volume(double value) const { return Number(value, 2); }
  // The increment counts in the formatted form alone. With a quantity of 300, an increment of 0.01
  // and two digits, the formatted column shows 3 with two decimals and the plain one shows 300.
  std::string Quantity(double qtd) const {
    return bFormatData ? FloatToStrF(qtd * dQtdIncrement, TFloatFormat::ffNumber, 18, nQtdDigits)
                       : FloatToStrF(qtd, TFloatFormat::ffFixed, 10, 0);
  }

 private:
  // Without formatting the digits are ignored and two decimals are written, so 1.234 becomes 1.23
  // even for an asset with three.
  std::string Number(double value, std::int32_t digits) const {
    return bFormatData ? FloatToStrF(value, TFloatFormat::ffNumber, 18, digits)
                       : FloatToStrF(value, TFloatFormat::ffFixed, 10, 2);
  }
};

// "id - name" when both agents of the trade are known; otherwise "-", and the name when this one is known.
std::string AgentColumn(const TAgentManager& agents, std::int32_t nAgent, bool bBothKnown) {
  if (bBothKnown) return fmt::format("{} - {}", nAgent, agents.GetCorretoraName(nAgent));
  if (agents.IsAgentOnList(nAgent)) return "- - " + agents.GetCorretoraName(nAgent);
  return "-";
}

}  // namespace

TExportCSV::TExportCSV(const TAssetIdentifier& AssetID, const TConfigExportCSV& ceConfig, std::string strFileName)
    : m_strFileName(std::move(strFileName)),
      m_ceConfig(ceConfig),
      m_AssetID(AssetID),
      m_peProgress{.strMessage = {}, .strAsset = Trim(AssetID.strTicker), .nPending = -1},
      m_tmrTimeout(TVelmarTimer::Disabled(
          "TExportCSV.m_tmrTimeout", ceConfig.itLevel == TSerieLevel::lvTrade ? c_nTradesTimeoutMs : c_nBarsTimeoutMs,
          [this] { OnTimeout(); })) {}

TExportCSV::~TExportCSV() {
  // Both the timer's callback and the view's list hold a pointer to this object, so both are
  // detached before the members go.
  m_tmrTimeout.SetEnabled(false);
  LeaveView();
}

void TExportCSV::RequestExport2Csv() {
  TCalcDaemon* daemon = g_CalcDaemon;
  if (!daemon) return;
  // Creates the asset and its data when they are not there yet, so an asset that nobody has opened
  // can be exported too.
  TCalcAsset* asset = daemon->AssetManager().GetAsset(m_AssetID, {.bCreateAsset = true, .bCreateData = true});
  m_Data = asset ? asset->CalcData() : nullptr;
  if (m_Data) {
    m_pdbData = std::make_unique<TCustomCalcPriceSGDB>(*m_Data, false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1,
                                                       m_ceConfig.nOffset, m_ceConfig.itLevel);
    m_pdbData->PriorAll();
  }
  // Without a view there is nothing to wait for; ExportCSV then reports NoTrades.
  if (!m_pdbData || RangeIsReady(false)) return ExportCSV();

  // Set before listening starts, because OnNewData ignores notices in any other state.
  m_State = TState::stWaiting;
  m_pdbData->AddNotifiable(this, 0);
  m_bListening = true;
  m_pdbData->RequestSerieValues({DateOf(m_ceConfig.dtInitialDate), 0}, TQuoteIdentifier{}, "TExportCSV",
                                std::numeric_limits<std::int32_t>::max());
  m_tmrTimeout.SetEnabled(true);
}

void TExportCSV::OnNewData(TCustomCalcSGDB&, std::int32_t, TDataChangeAction a_atType, std::int32_t) {
  // A partial change, or a full one that does not yet reach back far enough, leaves the export
  // waiting for the next notice or the timeout.
  if (m_State != TState::stWaiting || a_atType != TDataChangeAction::caFull || !RangeIsReady(true)) return;
  // Tells LeaveView, which ExportCSV reaches through SendProgress, that the view is still walking
  // its listeners.
  m_bInNotification = true;
  ExportCSV();
  m_bInNotification = false;
}

// The first item must reach back to the start of the range, unless nothing older exists or can come.
bool TExportCSV::RangeIsReady(bool bArrived) {
  TCustomCalcPriceSGDB& view = *m_pdbData;
  if (view.GetSize() == 0) return false;
  if (view.EarliestAssetQuoteIsLoaded()) return true;
  TCalcDataLoader& loader = g_CalcDaemon.load()->AssetManager();
  const TDateTime dtStartDay = DateOf(m_ceConfig.dtInitialDate);
  // On a closed start day there is no trade to reach back to, so the items at hand are enough.
  if (IsTrades() && !loader.AfterManager().IsWorkingDay(m_AssetID.nBolsa, m_AssetID.strTicker,
                                                        TCustomAfterDateManager::c_nOwnMarketDays, dtStartDay)) {
    return true;
  }
  view.PriorAll();
  const TDateTime dtFirst = view.GetDate();
  // Stricter before the request than after it. With a start at 09:00 and a first item at 10:00 the
  // same day, the first check fails and data is requested; once data has arrived, any item of the
  // start day will do.
  if (bArrived ? dtFirst <= EndOfTheDay(dtStartDay) : dtFirst <= m_ceConfig.dtInitialDate) return true;
  // Bars that fill the largest request can't be extended further, so waiting longer would bring
  // nothing.
  if (!IsTrades()) return view.GetSize() >= GetMaxSerieRequestCount();
  const TDateTime today = DateOf(g_CalcDaemon.load()->ServerClock(false));
  return dtFirst < EndOfTheDay(loader.AfterManager().GetStartDateForTrades(m_AssetID, today, 1));
}

void TExportCSV::OnTimeout() {
  m_tmrTimeout.SetEnabled(false);
  // If a notice completed the export before RequestExport2Csv enabled the timer, the file is
  // already written when the timer fires.
  if (m_State == TState::stWritten) return;
  if (m_pdbData) {
    m_pdbData->PriorAll();
    AppendLogVelmar("TExportCSV.OnTimeout: {} | m_pdbData.Date={}", m_pdbData->GetDataSerieID().ToString(),
                    DateTimeToLogStr(m_pdbData->GetDate()));
  }
  ExportCSV();
}

void TExportCSV::ExportCSV() {
  m_tmrTimeout.SetEnabled(false);
  // Set before any work, so that a notice or timeout during the export does not start a second
  // one.
  m_State = TState::stWritten;
  const TStopwatch stopwatch;
  m_peProgress.strMessage = m_AssetID.strTicker;
  // m_Data needs no null test of its own: the view is created only when m_Data is set.
  if (!m_pdbData || (IsTrades() && !m_Data->HasIntraday())) {
    m_peProgress.strMessage += Text("NoTrades");
    return SendProgress();
  }
  TCustomCalcPriceSGDB& view = *m_pdbData;
  const TDateTime dtStart = DateOf(m_ceConfig.dtInitialDate);
  const TDateTime dtEnd = EndOfTheDay(m_ceConfig.dtFinalDate);
  const std::int32_t nCount = view.GetSize();
  TDateTime dtFirstItem = 0;
  TDateTime dtLastItem = 0;
  if (nCount > 0) {
    view.PriorAll();
    dtFirstItem = view.GetDate();
    view.NextAll();
    dtLastItem = view.GetDate();
  }
  // Nothing to write when the view is empty or lies wholly outside the range: days 10 to 12
  // against items from day 13 on, for instance.
  if (nCount == 0 || dtEnd < dtFirstItem || dtLastItem < dtStart) {
    m_peProgress.strMessage += Text("NoIntradayDatabase");
  } else {
    const std::string strPath = m_strFileName + FileSuffix() + ".csv";
    enum class TStep : std::uint8_t { stWriting, stClosing } step = TStep::stWriting;
    try {
      if (FileExists(strPath)) DeleteFile(strPath);
      const TWritten written = WriteFile(strPath);
      step = TStep::stClosing;
      // Bars get the plain OK if the view spans from midnight of the first day to the end of the
      // last; otherwise the range written is added. Trades get the plain OK in either case.
      const bool bWhole = IsTrades() || (dtFirstItem <= dtStart && dtLastItem >= dtEnd);
      m_peProgress.strMessage += bWhole ? std::string("...OK") : RangeWrittenText(written);
    } catch (const std::exception&) {
      m_peProgress.strMessage += step == TStep::stClosing ? Text("CantBeExported") : "..." + Text("AccessDenied");
    }
  }
  LogCalcPerformance(fmt::format("TExportCSV.ExportCSV: {} Lines: {}", view.GetDataSerieID().ToString(), nCount),
                     stopwatch.ElapsedNanos());
  SendProgress();
}

// Newest first: from the last item of the end day back to the first item of the start day.
TExportCSV::TWritten TExportCSV::WriteFile(const std::string& strPath) {
  TCustomCalcPriceSGDB& view = *m_pdbData;
  const TDateTime dtStart = DateOf(m_ceConfig.dtInitialDate);
  const TDateTime dtEnd = EndOfTheDay(m_ceConfig.dtFinalDate);
  const bool bWithTime = IsTrades() || m_ceConfig.itLevel == TSerieLevel::lvMinute;
  TNumberFormat number{.bFormatData = m_ceConfig.bFormatData};
  if (const TCalcAsset* asset = g_CalcDaemon.load()->AssetManager().GetAsset(m_AssetID)) {
    number.nPriceDigits = asset->FloatDigits();
    number.nQtdDigits = asset->QtdDigits();
    number.dQtdIncrement = asset->QtdIncrement();
  }
  const TAgentManager agents;

  TBufferedLineWriter file(strPath);
  if (m_ceConfig.bFormatData) {
    std::string header = Text("SymbolDate");
    if (bWithTime) header += Text("Time");
    header += IsTrades() ? Text("BuyerPriceQtdSeller") : Text("OpenHighLowCloseVolQtd");
    // The extra column must appear under the same condition here and in the rows below, or header
    // and values no longer line up.
    if (IsTrades() && m_ceConfig.bIsProCorp) header += Text("Type");
    file.WriteLine(header);
  }

  view.NextAll();
  // Seeks the day after the end and steps back one item: for an end on the 12th it looks for the
  // 13th, then takes the item before it.
  if (view.GoToDate(DateOf(dtEnd) + 1)) view.Prior();
  TWritten written;
  do {
    const TDateTime date = view.GetDate();
    if (date < dtStart) break;
    // In a do-while loop, continue jumps to the condition, so view.Prior() still moves to an older
    // item. The skip of an empty line below relies on this too.
    if (date > dtEnd) continue;
    std::optional<std::string> line;
    // An item that fails while its text is built leaves line empty and is left out; the export
    // goes on with the next.
    GuardedSilent("TExportCSV.ExportCSV: ", [&] {
      std::string text = m_AssetID.strTicker + ";" + DateTimeToLogStr(DateOf(date));
      if (bWithTime) text += ";" + FormatDateTime(c_strTimeFormat, date);
      if (IsTrades()) {
        const std::int32_t nBuyer = view.BuyAgent();
        const std::int32_t nSeller = view.SellAgent();
        const bool bBothKnown = agents.IsAgentOnList(nBuyer) && agents.IsAgentOnList(nSeller);
        text += ";" + AgentColumn(agents, nBuyer, bBothKnown) + ";" + number.Price(view.Close()) + ";" +
                number.Quantity(static_cast<double>(view.Quantidade())) + ";" +
                AgentColumn(agents, nSeller, bBothKnown);
        if (m_ceConfig.bIsProCorp) text += ";" + TradeTypeToStr(view.GetTradeType());
      } else {
        text += ";" + number.Price(view.Open()) + ";" + number.Price(view.Max()) + ";" + number.Price(view.Min()) +
                ";" + number.Price(view.Close()) + ";" + number.Volume(view.Volume()) + ";" +
                number.Quantity(static_cast<double>(view.Quantidade()));
      }
      line = std::move(text);
    });
    if (!line) continue;
    file.WriteLine(*line);
    // The walk runs backwards in time, so the first line written gives the newest date and each
    // later one moves the oldest.
    if (written.nLines++ == 0) written.dtNewest = date;
    written.dtOldest = date;
  } while (view.Prior());
  file.FlushBuffer();
  file.Close();
  return written;
}

// Comes between the given name and .csv: 5-minute bars add "_5min". Trades are the one level whose
// suffix carries the final date. An unlisted level adds nothing.
std::string TExportCSV::FileSuffix() const {
  switch (m_ceConfig.itLevel) {
    case TSerieLevel::lvTrade: return Text("Trade") + "_" + FormatDateTime(Text("DateNormal"), m_ceConfig.dtFinalDate);
    case TSerieLevel::lvMinute: return fmt::format("_{}min", m_ceConfig.nOffset);
    case TSerieLevel::lvDay: return Text("Daily");
    case TSerieLevel::lvWeek: return Text("Weekly");
    case TSerieLevel::lvMonth: return Text("Monthly");
    case TSerieLevel::lvYear: return Text("Yearly");
    default: return {};
  }
}

// "...OK (oldest -> newest)", with the times of minute bars.
std::string TExportCSV::RangeWrittenText(const TWritten& written) const {
  const auto date = [&](TDateTime value) {
    std::string text = DateTimeToLogStr(DateOf(value));
    if (m_ceConfig.itLevel == TSerieLevel::lvMinute) text += " " + FormatDateTime(c_strTimeFormat, value);
    return text;
  };
  return "...OK (" + date(written.dtOldest) + " -> " + date(written.dtNewest) + ")";
}

// The paths through ExportCSV end here, so the view is left whether the export succeeded or not.
void TExportCSV::SendProgress() {
  SafePostMessage(MainWindowHandle, WM_EXPORT_CSV_PROGRESS, m_peProgress);
  LeaveView();
}

// Inside the view's own notice the entry may only be marked, so that its walk goes on undisturbed.
void TExportCSV::LeaveView() {
  // Makes a repeated call harmless: the destructor calls this again after SendProgress has already
  // left the view.
  if (!m_bListening || !m_pdbData) return;
  m_bListening = false;
  if (m_bInNotification) {
    m_pdbData->ScheduleNotifiableRemoval(this);
  } else {
    m_pdbData->RemoveNotifiable(this, true);
  }
}

}  // namespace velmar
