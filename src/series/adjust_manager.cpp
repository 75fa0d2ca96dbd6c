/*
 * Converts prices, candles, quantities and volumes between their raw values and those adjusted for
 * splits and dividends. A single TAdjustManager holds the settings shown to the user and one
 * TAdjustAsset per asset. The Ajusta and Desajusta methods take those settings from
 * g_AdjustManager and pass them to the Calc methods, which look up a multiplier by date. An asset
 * asks the data manager for its events when they are first needed, and works with raw values until
 * AddAdjustList delivers them.
 */
#include "series/adjust_manager.h"

#include <fmt/format.h>

#include <cmath>

#include "core/process_wide.h"
#include "loaders/asset.h"
#include "loaders/published_assets.h"
#include "logging/silent_error.h"
#include "model/ports/data_manager.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

// This pointer owns the manager; g_AdjustManager is only a plain pointer to the same object, so
// the two must change together.
std::unique_ptr<TAdjustManager>& OwnedManager() { return ProcessWide<std::unique_ptr<TAdjustManager>>(); }

bool ShowsAny(TShownAdjustments shown) { return shown.bShowSplits || shown.bShowDividends; }
// Called only inside the callbacks given to AdjustOrKeep, so an exception raised here is reported
// and the quantity stays as it was.
bool ShowsSplits() { return Deref(g_AdjustManager).Shown().bShowSplits; }

double Unadjust(double value, double factor) { return factor == 0 ? value : value / factor; }

std::string ValueText(double value) { return FloatToStr(value); }
std::string ValueText(std::int64_t value) { return std::to_string(value); }

// What a failure report says besides the input.
enum class TDetail : std::uint8_t { Error, Manager };

template <class Value, class Adjust>
Value AdjustOrKeep(const TAdjustAsset* sender, std::string_view method, TDetail detail, Value value, Adjust&& adjust) {
  // The value is overwritten only once adjust() has returned, so after an exception both the
  // report and the caller get the original input.
  Guarded([&] { value = adjust(); },
          [&](const std::string& error) {
            const auto manager = reinterpret_cast<std::uintptr_t>(g_AdjustManager);
            TExceptionObject::SilentException(
                sender, detail == TDetail::Error
                            ? fmt::format("TAdjustAsset.{}  valor: {} Error={}", method, ValueText(value), error)
                            : fmt::format("TAdjustAsset.{} {} valor: {}", method, manager, ValueText(value)));
          });
  return value;
}

void LogPriceFailure(double price) { AppendLogError("TAdjustAsset.CalcAjustaPreco {}", FloatToStr(price)); }

TCandleInfo RawCandle(const QuoteRec& bar) { return {bar.dOpen, bar.dClose, bar.dMin, bar.dMax}; }

}  // namespace

TCustomAsset* TAdjustAsset::FindMarketAsset() const { return velmar::FindAsset(m_AssetID); }

void TAdjustAsset::AddAdjustList(std::vector<TAdjustmentRec> lstAdjusts,
                                 std::vector<TAdjustMultiplier> lstAdjustMultipliers) {
  // The new lists replace the old ones as a whole. Subscribers are told last, so one that reads
  // the asset during the call finds the new events.
  m_lstAdjusts = std::move(lstAdjusts);
  m_lstAdjustMultipliers = std::move(lstAdjustMultipliers);
  m_bLoaded = true;
  NotifyAdjustListChange();
}

void TAdjustAsset::NotifyAdjustListChange() {
  NotifyAdjustSubscribers(m_lstSubscribers, "TAdjustAsset.NotifyAdjustListChange",
                          [this](const auto& item) { item.pValue->AdjustListChange(*this); });
}

void TAdjustAsset::RequestAdjusts() {
  IDataManager* manager = g_DataManager;
  // Without a data manager the flag stays false, and a later call tries again. Once it is set, the
  // events are not asked for a second time.
  if (m_bRequested || !manager) return;
  manager->RequestAdjusts(m_AssetID);
  m_bRequested = true;
}

const std::vector<TAdjustmentRec>& TAdjustAsset::lstAdjusts() {
  RequestAdjusts();
  return m_lstAdjusts;
}

std::size_t TAdjustAsset::AdjustMultipliersCount() {
  RequestAdjusts();
  return m_lstAdjustMultipliers.size();
}

// Prices stay as they are in the call that asks for the events.
bool TAdjustAsset::CanAdjustPrices(TShownAdjustments shown) {
  if (m_bRequested) return ShowsAny(shown) && HasMultipliers();
  // The events are asked for even when neither kind is shown.
  RequestAdjusts();
  return false;
}

double TAdjustAsset::CalcAjustaPreco(TShownAdjustments shown, TDateTime dtData, double dValue) {
  // Written as a negation so that NaN, for which every such comparison is false, also comes out as
  // 0, like a price too small to count.
  if (!(std::fabs(dValue) >= c_dAdjustZeroPrice)) return 0;
  Guarded(
      [&] {
        if (CanAdjustPrices(shown)) dValue = FindAdjustMultiplierForDate(dtData).ApplyTo(dValue, shown);
      },
      [&](const std::string&) { LogPriceFailure(dValue); });
  return dValue;
}

double TAdjustAsset::CalcDesajustaPreco(TShownAdjustments shown, TDateTime dtData, double dValue) {
  // Adjusting a price of 1 yields the factor itself, which is then divided out. If 1 becomes 0.5,
  // a price of 20 goes back to 40; if nothing is adjusted, the factor is 1 and the price stays.
  // This needs an adjustment that is purely proportional.
  return Unadjust(dValue, CalcAjustaPreco(shown, dtData, 1));
}

TCandleInfo TAdjustAsset::CalcAjustaCandle(const QuoteRec& Cot, TShownAdjustments shown) {
  TCandleInfo candle = RawCandle(Cot);
  Guarded(
      [&] {
        if (!CanAdjustPrices(shown)) return;
        // One lookup by the bar's date serves all four prices, so they are scaled by the same
        // multiplier and the candle keeps its shape.
        const TAdjustMultiplier multiplier = FindAdjustMultiplierForDate(Cot.dtDate);
        for (double* price : {&candle.Max, &candle.Open, &candle.Close, &candle.Min}) {
          *price = std::fabs(*price) <= c_dAdjustZeroPrice ? 0 : multiplier.ApplyTo(*price, shown);
        }
      },
      [&](const std::string&) { LogPriceFailure(Cot.dClose); });
  return candle;
}

double TAdjustAsset::CalcAjustaQuantidade(bool bSplits, TDateTime dtData, double dQtd) {
  // With a dQtdMult of 2, a quantity of 100 becomes 200. Any call that cannot adjust falls through
  // to the request, which does nothing once it has been made.
  if (dQtd != 0 && !m_lstAdjusts.empty() && bSplits) return dQtd * FindAdjustMultiplierForDate(dtData).dQtdMult;
  RequestAdjusts();
  return dQtd;
}

double TAdjustAsset::CalcDesajustaQuantidade(bool bSplits, TDateTime dtData, double dQtd) {
  // As with prices, the factor is found by adjusting 1, so a quantity of 200 with a dQtdMult of 2
  // goes back to 100.
  return Unadjust(dQtd, CalcAjustaQuantidade(bSplits, dtData, 1));
}

double TAdjustAsset::CalcAjustaVolume(TShownAdjustments shown, TDateTime dtData, double dValue) {
  // Unlike quantities, which follow the split setting alone, volumes are adjusted when either
  // setting is on.
  if (dValue != 0 && !m_lstAdjusts.empty() && ShowsAny(shown)) {
    return FindAdjustMultiplierForDate(dtData).ApplyToVolume(dValue, shown);
  }
  RequestAdjusts();
  return dValue;
}

double TAdjustAsset::AjustaPreco(double dValue, TDateTime dtData) {
  if (!g_AdjustManager) return dValue;
  return AdjustOrKeep(this, "AjustaPreco", TDetail::Error, dValue,
                      [&] { return CalcAjustaPreco(g_AdjustManager->Shown(), dtData, dValue); });
}

double TAdjustAsset::DesajustaPreco(double dValue, TDateTime dtData) {
  if (!g_AdjustManager) return dValue;
  return AdjustOrKeep(this, "DesajustaPreco", TDetail::Manager, dValue,
                      [&] { return CalcDesajustaPreco(g_AdjustManager->Shown(), dtData, dValue); });
}

TCandleInfo TAdjustAsset::AjustaCandle(const QuoteRec& Cot) {
  // Without a manager there are no settings to apply, and the candle carries the bar's raw prices.
  return g_AdjustManager ? CalcAjustaCandle(Cot, g_AdjustManager->Shown()) : RawCandle(Cot);
}

std::int64_t TAdjustAsset::AjustaQuantidade(std::int64_t nQtd, TDateTime dtData) {
  return AdjustOrKeep(this, "AjustaQuantidade", TDetail::Manager, nQtd,
                      [&] { return Round(CalcAjustaQuantidade(ShowsSplits(), dtData, static_cast<double>(nQtd))); });
}

std::int64_t TAdjustAsset::DesajustaQuantidade(std::int64_t nQtd, TDateTime dtData) {
  return AdjustOrKeep(this, "DesajustaQuantidade", TDetail::Manager, nQtd,
                      [&] { return Round(CalcDesajustaQuantidade(ShowsSplits(), dtData, static_cast<double>(nQtd))); });
}

double TAdjustAsset::AjustaQuantidadeDouble(double nQtd, TDateTime dtData) {
  // Not rounded, so fractions of a unit survive here.
  return AdjustOrKeep(this, "AjustaQuantidadeDouble", TDetail::Manager, nQtd,
                      [&] { return CalcAjustaQuantidade(ShowsSplits(), dtData, nQtd); });
}

double TAdjustAsset::AjustaVolume(double dValue, TDateTime dtData) {
  if (!g_AdjustManager) return dValue;
  return AdjustOrKeep(this, "AjustaVolume", TDetail::Error, dValue,
                      [&] { return CalcAjustaVolume(g_AdjustManager->Shown(), dtData, dValue); });
}

TAdjustManager::TAdjustManager() {
  AppendLogVelmar("TAdjustManager.Create: Dividends={} Splits={}", BoolToLogText(m_Shown.bShowDividends),
                  BoolToLogText(m_Shown.bShowSplits));
}

void TAdjustManager::SetAdjustData(bool Value) { ChangeSetting(&TShownAdjustments::bShowDividends, Value); }
void TAdjustManager::SetAdjustDataForSplits(bool Value) { ChangeSetting(&TShownAdjustments::bShowSplits, Value); }

void TAdjustManager::ChangeSetting(bool TShownAdjustments::*setting, bool value) {
  // Setting the same value again must stop here; otherwise m_Previous would lose the value from
  // before the last real change, and the data manager would be told of a change that did not
  // happen.
  if (m_Shown.*setting == value) return;
  m_Previous.*setting = std::exchange(m_Shown.*setting, value);
  // Both settings are sent, whichever of them changed.
  if (IDataManager* manager = g_DataManager) manager->ChangeAdjustState(m_Shown.bShowDividends, m_Shown.bShowSplits);
}

TAdjustAsset* TAdjustManager::FindAsset(const TAssetIdentifier& AssetID, bool bCreate) {
  TAdjustAsset* asset = FindOrAdoptBlank(m_lstAssets, AssetID, [&](TAdjustAsset& blank) { blank.SetAssetID(AssetID); });
  if (asset || !bCreate) return asset;
  // The map holds the asset through a unique_ptr, so the returned address stays valid while other
  // assets are added, until this entry is erased.
  return m_lstAssets.emplace(AssetID, std::make_unique<TAdjustAsset>(AssetID)).first->second.get();
}

TAdjustAsset* TAdjustManager::GetAdjustAsset(const TAssetIdentifier& AssetID) {
  // A clear identifier gets no entry of its own; for any other, the asset is created on first
  // request.
  return AssetID.IsClear() ? nullptr : FindAsset(AssetID, true);
}

void TAdjustManager::RemoveAsset(const TAssetIdentifier& AssetID) {
  // The argument may be the key of the entry that goes, which the check cannot see.
  const TAssetIdentifier removed = AssetID;  // NOLINT(performance-unnecessary-copy-initialization)
  // Erasing destroys the TAdjustAsset, so pointers to it must not be used afterwards. Subscribers
  // hear of it only then, and also when there was no entry to erase.
  m_lstAssets.erase(removed);
  NotifyAssetListChange(removed, true);
}

void TAdjustManager::NotifyAssetListChange(const TAssetIdentifier& AssetID, bool bRemoved) {
  NotifyAdjustSubscribers(m_lstAssetSubscribers, "TAdjustManager.NotifyAssetListChange",
                          [&](const auto& item) { item.pValue->AdjustAssetChange(AssetID, bRemoved); });
}

void TAdjustManager::NotifyAdjustHistory(const TAssetIdentifier& AssetID) {
  NotifyAdjustSubscribers(m_lstHistorySubscribers, "TAdjustManager.NotifyAdjustHistory",
                          [&](const auto& item) { item.pValue->OnAdjustHistory(AssetID); });
}

void CreateAdjustManager() {
  GuardedSilent("CreateAdjustManager Failed | ", [] {
    // The global pointer is set only after construction has succeeded, so a constructor that
    // throws never publishes a half-built manager.
    OwnedManager() = std::make_unique<TAdjustManager>();
    g_AdjustManager = OwnedManager().get();
  });
}

void DestroyAdjustManager() {
  // Cleared before the manager is destroyed, so code that checks the pointer during the
  // destruction finds null and not a dying object.
  g_AdjustManager = nullptr;
  OwnedManager().reset();
}

}  // namespace velmar
