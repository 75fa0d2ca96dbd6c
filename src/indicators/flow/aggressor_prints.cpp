/*
 * Requests the large-print detector for a calculator, gives it back, and turns prints and months
 * into bar positions. A request finds the asset through the global daemon, derives the start from
 * the exchange and the bar level, and registers the calculator as a listener. No state is kept
 * here, but the cursor of the series passed in is moved, so callers cannot count on its earlier
 * position.
 */
#include "indicators/flow/aggressor_prints.h"

#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "indicators/flow/boletada_calc.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "loaders/calc_data_loader.h"
#include "logging/log.h"
#include "model/calendar/after_date_manager.h"
#include "platform/date_time.h"
#include "series/custom_calc_sgdb.h"

namespace velmar {
namespace {

TCalcAsset* CalcAssetOf(const TAssetIdentifier& AssetID) {
  TCalcDaemon* daemon = g_CalcDaemon;
  return daemon ? daemon->AssetManager().GetAsset(AssetID) : nullptr;
}

ParamRec NumberParam(std::string name, std::int64_t value) {
  return ParamRec{.Name = std::move(name), .ParamType = TLanguageDataType::dtInteger, .Value = value};
}

ParamRec DateParam(std::string name, TDateTime value) {
  // The date travels as the bit pattern of its double; a numeric cast to integer would cut off the
  // time of day.
  return ParamRec{
      .Name = std::move(name), .ParamType = TLanguageDataType::dtFloat, .Value = std::bit_cast<std::int64_t>(value)};
}

// Weeks of prints: one on the futures exchange, else more for longer bars.
std::int32_t WeeksFor(TCalcDaemon& Daemon, std::uint8_t nBolsa, TSerieLevel Level) {
  if (Daemon.ExchangeManager().IsBMF(nBolsa)) return 1;
  if (Level == TSerieLevel::lvWeek) return 3;
  if (Level == TSerieLevel::lvDay) return 2;
  return 1;
}

}  // namespace

TBoletadaCalc* RequestAggressorPrints(TCalcIndicatorData& Listener, TCustomCalcSGDB& Base, std::string_view strLogName,
                                      std::int32_t nFactor, TQuoteIdentifier& a_qidStart) {
  TCalcDaemon* daemon = g_CalcDaemon;
  TCalcAsset* asset = CalcAssetOf(Listener.AssetID());
  if (!daemon || !asset || !asset->IndicatorManager()) return nullptr;
  const std::int32_t nSize = Base.GetSize();
  if (nSize > 0) Base.GoToIndex(nSize - 1);
  const TDateTime dtEnd = 0;
  const TAssetIdentifier& id = Listener.AssetID();
  const TDateTime dtNow = daemon->ServerClock(daemon->ExchangeManager().IsReplay(id));
  const std::int32_t nWeeks = WeeksFor(*daemon, id.nBolsa, Base.GetLevel());
  // Dates count in days: two weeks go back 14 days, and the start is then the beginning of the
  // week that day falls in.
  a_qidStart = {asset->AfterDateManager().StartOfTheWeek(id.nBolsa, id.strTicker, dtNow - 7.0 * nWeeks), 0};
  // The cursor was put on the last bar above, so this is that bar's number; an empty series gives
  // 0.
  const std::uint32_t nLastNumber = nSize > 0 ? Base.GetQuoteID().nQuoteNumber : 0;
  ParamArray params{DateParam("BoletadaStartDate", a_qidStart.dtDate),
                    NumberParam("BoletadaStartQuoteNumber", nLastNumber), DateParam("BoletadaEndDate", dtEnd),
                    NumberParam("BoletadaEndQuoteNumber", 0)};
  AppendLogError("{}.LoadParams : Start:{} End:{}", strLogName, a_qidStart.ToString(), DateTimeToStr(dtEnd));
  auto* prints = dynamic_cast<TBoletadaCalc*>(asset->IndicatorManager()->RequestIndicatorDataSerie(
      -1, TSerieLevel::lvTrade, 1, nFactor, IndicatorType::itBoletada, std::move(params), nullptr));
  if (prints) prints->AddNotifiable(&Listener, 0);
  return prints;
}

void ReleaseAggressorPrints(TCalcIndicatorData& Listener, TBoletadaCalc*& Prints) {
  if (!Prints) return;
  // The listener is taken off before the detector goes back. Clearing the caller's pointer at the
  // end makes a second call return at once.
  Prints->RemoveNotifiable(&Listener, false);
  TCalcAsset* asset = CalcAssetOf(Listener.AssetID());
  if (asset && asset->IndicatorManager()) asset->IndicatorManager()->UnrequestIndicatorDataSerie(Prints);
  Prints = nullptr;
}

std::int32_t BarOfPrint(TCustomCalcSGDB& Base, const TBoletadaCalc& Prints, std::int32_t nPrint) {
  const std::vector<BoletadaRec>& prints = Prints.lstValues();
  if (nPrint < 0 || nPrint >= std::ssize(prints) || Base.GetSize() == 0) return -1;
  const TQuoteIdentifier qid = prints[static_cast<std::size_t>(nPrint)].qidFirst;
  Base.GoToQuoteID(qid);
  // The search can stop on the bar after the print. With bars starting at trades 100 and 200 of
  // one day, a print from trade 150 that lands on the second steps back to the first.
  if (qid < Base.GetQuoteID() && Base.GetActualIndex() > 0) Base.Prior();
  return Base.GetActualIndex();
}

std::int32_t MonthWindowSteps(TCustomCalcSGDB& Base, std::int32_t nLength) {
  const std::int32_t nSize = Base.GetSize();
  if (nSize == 0 || nLength <= 0) return 0;
  Base.GoToIndex(nSize - 1);
  const TDateTime dtLimit = IncMonth(Base.GetDate(), -1);
  std::int32_t k = 0;
  while (k < nLength - 1 && Base.GetActualIndex() > 0) {
    Base.Prior();
    // A bar exactly one month old is already outside, so the cursor returns to the bar after it
    // and that step is not counted. With five bars of which the last three are inside, k is 2.
    if (CompareDateTimeMS(Base.GetDate(), dtLimit) <= 0) {
      Base.Next();
      break;
    }
    ++k;
  }
  return k;
}

}  // namespace velmar
