// The machine this system uses: other assets' series from the data loader, the attached strategies told of every
// series added or let go, and exchange time zones. Its indicators are language_vm_indicators.cpp.
#include "core/engine_lock.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/custom_price_sgdb.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "model/calendar/time_zone_manager.h"
#include "model/market/exchange_manager.h"
#include "platform/number_text.h"
#include "strategy/vm/language_calc_serie.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

namespace {

// Makes the price series that a program reads for another asset, interval or offset, passes news
// of added and dropped series to the attached strategies, and shifts quote identifiers between the
// time zones of exchanges. CreateAssetSerie turns a text into an asset identifier, fills in from
// the machine's own series what the call left open, and wraps the asset's data in a new series
// that the caller owns. It tells no strategy: the caller stores the series first and then calls
// NotifyAddIndicator. The loader and the managers are global pointers that may be null, so they
// are tested before use.
constexpr std::string_view c_strCurrentAsset = "@CURRENTASSET";
constexpr std::int32_t c_nStrategyPriority = 99'999'999;

// The strategies that hear of series, in the order they are told.
template <class Call>
void TellStrategies(const TCustomLanguageVirtualMachine& vm, Call&& call) {
  // The strategies have unrelated interface types, hence a generic lambda. The cast gives null
  // both for a strategy that is not attached and for one that does not follow series, so either is
  // passed over.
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

// Both releases belong here and not in the base destructor, where this class's overrides can no
// longer be reached.
TLanguageVirtualMachine::~TLanguageVirtualMachine() {
  ReleaseIndicators();
  ReleaseAssetSeries();
}

// Null comes with a reason in strError. A level of 255 and a factor or offset of -1 mean "not
// given": with 255, factor 2 and offset -1 the result has the level and period of the machine's
// series and factor 2.
std::unique_ptr<TCustomPriceSGDB> TLanguageVirtualMachine::CreateAssetSerie(const std::string& strText,
                                                                            std::uint8_t nLevel, std::string& strError,
                                                                            std::int32_t nFactor,
                                                                            std::int32_t nOffset) {
  ILanguageDataSerie* data = DataSerie();
  const bool bCurrent = strText == c_strCurrentAsset;
  TAssetIdentifier assetID;
  // Without a series the current asset leaves assetID empty, as does a text with no underscore,
  // and both end in the format error below.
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

  // Held until the return, so the asset is found and the series built over its data under one
  // lock.
  const TEngineLock lock;
  TBaseDataLoader* loader = g_DataLoader.load();
  // Without the loader no asset can be had.
  if (!loader) {
    strError = Format(LanguageVMTexts()->InvalidAsset, strText);
    return nullptr;
  }
  TAsset* asset = nullptr;
  const TCustomAsset* mainAsset = data ? data->GetCustomAsset() : nullptr;
  // On a replay, another asset is first looked for on the replay exchange that matches its own.
  // This lookup does not ask for the asset to be created, so a miss falls through to the ordinary
  // lookup below.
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

std::int32_t TLanguageVirtualMachine::GetTimezoneOffset(TDateTime dtDate) {
  if (!g_TimeZoneManager.load()) return 0;
  return TRuvTimeZoneManager::FindTimeZoneOffset(dtDate);
}

// The identifier comes back unchanged between equal exchanges or without a manager.
TQuoteIdentifier TLanguageVirtualMachine::AdjustQuoteID(const TQuoteIdentifier& qidOrig, std::uint8_t nBolsaOrig,
                                                        std::uint8_t nBolsaDest) {
  TRuvTimeZoneManager* zones = g_TimeZoneManager.load();
  if (!zones || nBolsaOrig == nBolsaDest) return qidOrig;
  return zones->AdjustTimeZone(qidOrig, nBolsaOrig, nBolsaDest, false);
}

}  // namespace velmar
