// The machine this system uses: other assets' series from the data loader, indicators that read 0, the attached
// strategies told of every series added or let go, and exchange time zones.
#include "core/engine_lock.h"
#include "indicators/framework/custom_price_sgdb.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "model/calendar/time_zone_manager.h"
#include "model/market/exchange_manager.h"
#include "platform/number_text.h"
#include "series/indicator_sgdb.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

namespace {

constexpr std::string_view c_strCurrentAsset = "@CURRENTASSET";
constexpr std::int32_t c_nStrategyPriority = 99'999'999;

// The strategies that hear of series, in the order they are told.
template <class Call>
void TellStrategies(const TCustomLanguageVirtualMachine& vm, Call&& call) {
  const auto tell = [&](auto* strategy) {
    if (auto* notifiable = dynamic_cast<IStrategyIndicatorNotifiable*>(strategy)) call(*notifiable);
  };
  tell(vm.ColorStrategy());
  tell(vm.TradeStrategy());
  tell(vm.AlarmStrategy());
  tell(vm.TextStrategy());
  tell(vm.SelectStrategy());
}

}  // namespace

TLanguageVirtualMachine::TLanguageVirtualMachine() : TCustomLanguageVirtualMachine(false) {}

TLanguageVirtualMachine::~TLanguageVirtualMachine() {
  for (TIndicatorEntry& entry : IndicatorList()) {
    if (!entry.Indicator || !entry.Indicator->IsIndicator()) continue;
    GuardedLog("TLanguageVirtualMachine.Destroy : NotifyDelIndicator : Error=",
               [&] { NotifyDelIndicator(*entry.Indicator); });
    entry.Indicator.reset();
  }
  IndicatorList().clear();
  ReleaseAssetSeries();
}

std::string TLanguageVirtualMachine::GetIndicatorKey(std::int32_t) { return {}; }

std::unique_ptr<TCustomPriceSGDB> TLanguageVirtualMachine::CreateAssetSerie(const std::string& strText,
                                                                            std::uint8_t nLevel, std::string& strError,
                                                                            std::int32_t nFactor,
                                                                            std::int32_t nOffset) {
  ILanguageDataSerie* data = DataSerie();
  const bool bCurrent = strText == c_strCurrentAsset;
  TAssetIdentifier assetID;
  if (bCurrent && data) {
    assetID = data->GetAssetID();
  } else if (!bCurrent && strText.find('_') != std::string::npos) {
    assetID = TAssetIdentifier::FromString2(strText);
  }
  if (assetID.strTicker.empty() || !assetID.UsesExchange()) {
    strError = Format(LanguageVMTexts()->InvalidAssetFormat, strText);
    return nullptr;
  }
  TSerieLevel level = data ? data->GetInterval() : TSerieLevel::lvDay;
  std::int32_t offset = data ? data->Period() : 1;
  std::int32_t factor = 1;
  if (nLevel != 255) level = static_cast<TSerieLevel>(nLevel);
  if (nOffset != -1) offset = nOffset;
  if (nFactor != -1) factor = nFactor;

  const TEngineLock lock;
  TBaseDataLoader* loader = g_DataLoader.load();
  // Without the loader no asset can be had.
  if (!loader) {
    strError = Format(LanguageVMTexts()->InvalidAsset, strText);
    return nullptr;
  }
  TAsset* asset = nullptr;
  const TCustomAsset* mainAsset = data ? data->GetCustomAsset() : nullptr;
  if (mainAsset && mainAsset->Replay() && !bCurrent) {
    if (const TExchangeManager* exchanges = g_ExchangeManager.load()) {
      TAssetIdentifier replayID = assetID;
      replayID.nBolsa = exchanges->GetReplayExchange(assetID.nBolsa);
      asset = loader->GetAsset(replayID, {.strFromClass = "TLanguageVirtualMachine"});
    }
  }
  if (!asset)
    asset = loader->GetAsset(assetID,
                             {.bCreateAsset = true, .bCreateData = true, .strFromClass = "TLanguageVirtualMachine"});
  if (!asset || !asset->Data()) {
    strError = Format(LanguageVMTexts()->InvalidAsset, strText);
    return nullptr;
  }
  return std::make_unique<TCustomPriceSGDB>(asset->Data(), level, offset, factor, 5, TFrequencySerieUpdate::fsuUnknown);
}

void TLanguageVirtualMachine::NotifyAddIndicator(TCustomSGDB& Indicator) {
  TellStrategies(
      *this, [&](IStrategyIndicatorNotifiable& strategy) { strategy.OnAddIndicator(Indicator, c_nStrategyPriority); });
}

void TLanguageVirtualMachine::NotifyDelIndicator(TCustomSGDB& Indicator) {
  TellStrategies(*this, [&](IStrategyIndicatorNotifiable& strategy) { strategy.OnDelIndicator(Indicator); });
}

double TLanguageVirtualMachine::GetIndicatorValue(const TIndicatorEntry& Entry, std::int64_t nOffset,
                                                  std::int64_t nLine) {
  if (!Entry.Indicator || !Entry.Indicator->IsIndicator()) return 0;
  const std::int64_t d = std::int64_t{CurrentPos()} - nOffset;
  double value = 0;
  if (nOffset < 0 || nLine < 0 || d < 0 || d >= Entry.Indicator->Count()) return 0;
  return Entry.Indicator->GetBasicItem(static_cast<std::int32_t>(d), value, nLine) ? value : 0;
}

// No calculator is attached: the program's indicator calls read 0.
void TLanguageVirtualMachine::CreateIndicator(const std::string& strKey, const std::string&, std::int32_t, std::int32_t,
                                              std::uint8_t, std::int32_t) {
  IndicatorList().push_back({.strKey = strKey});
}

std::int32_t TLanguageVirtualMachine::GetTimezoneOffset(TDateTime dtDate) {
  if (!g_TimeZoneManager.load()) return 0;
  return TRuvTimeZoneManager::FindTimeZoneOffset(dtDate);
}

TQuoteIdentifier TLanguageVirtualMachine::AdjustQuoteID(const TQuoteIdentifier& qidOrig, std::uint8_t nBolsaOrig,
                                                        std::uint8_t nBolsaDest) {
  TRuvTimeZoneManager* zones = g_TimeZoneManager.load();
  if (!zones || nBolsaOrig == nBolsaDest) return qidOrig;
  return zones->AdjustTimeZone(qidOrig, nBolsaOrig, nBolsaDest, false);
}

}  // namespace velmar
