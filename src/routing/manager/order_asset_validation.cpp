// The checks of an order that look at the asset as a whole and at the account that sends it.
#include "routing/manager/order_asset_validation.h"

#include <algorithm>
#include <cmath>

#include "assets/ticker_info_manager.h"
#include "core/globals.h"
#include "core/log_text.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "model/market/exchange_manager.h"
#include "model/market/test_tickers.h"
#include "model/market/ticker_info.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "platform/numbers.h"
#include "routing/accounts/roteamento_basic_account.h"
#include "routing/brokers/order_validation.h"
#include "routing/common/routing_texts.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_account_lookups.h"
#include "routing/manager/routing_utils.h"

namespace velmar {
namespace {

// NaN fails every comparison, so without the first test a total that is not a number would pass as
// within the limit. A value equal to the limit does not exceed it.
bool Exceeds(double value, double limit) { return std::isnan(value) || value > limit; }

// A missing loader and an unknown ticker both give null, which CheckAssetKind turns into a
// refusal.
const TNewTickerInfo* FindTickerInfo(TBaseDataLoader* loader, const TAssetIdentifier& AssetID) {
  return loader ? loader->TickerInfoManager().GetTicker(AssetID) : nullptr;
}

const std::string& HistoricalSeriesText() {
  // No ticker offers cross orders, so the advice is always to trade the current contract.
  return RotText("SymbolCannotBeHistoricalSeriesUseCurrent");
}

// The account's list can only restrict exchanges other than 'B' and 'F'. An empty list means no
// restriction, not that nothing is permitted.
bool IsPermittedExchange(const TRoteamentoBasicAccount* account, std::uint8_t nBolsa) {
  if (nBolsa == 'B' || nBolsa == 'F') return true;
  if (!account || account->AllowExchanges().empty()) return true;
  return std::ranges::find(account->AllowExchanges(), nBolsa) != account->AllowExchanges().end();
}

// The kinds of asset that orders may be sent for.
bool IsTradableKind(std::uint8_t kind) { return IsOneOf(kind, 0, 1, 3, 5, 9, 10, 11, 13, 15); }

// The first check that fails sets the text and ends the routine, so the order of the checks
// decides what the user reads. `asset` may be null, and the null test must stay ahead of
// everything that reads it.
bool CheckAssetKind(const TRoteamentoManager& Routing, std::string& Message, const TAssetIdentifier& AssetID,
                    TAsset* asset, std::uint8_t nAtivoType, bool bReplay,
                    const TAccountDescription& AccountDescription) {
  const std::string idText = AssetID.ToString();
  if (!asset) {
    Message = RotText("SymbolNonTradable");
    AppendLogError("RoteamentoUtilsU.ValidateAtivo {} Asset = nil {}", Message, idText);
    return false;
  }
  // The ticker information replaces this kind, and without it nothing is validated.
  std::uint8_t kind = nAtivoType == 255 ? Ord(asset->TipoAtivo()) : nAtivoType;  // NOLINT(*DeadStores)
  const TNewTickerInfo* info = FindTickerInfo(Routing.DataLoader(), AssetID);
  if (!info) {
    Message = RotText("SymbolNonTradable");
    AppendLogError("RoteamentoUtilsU.ValidateAtivo {} Info = nil {}", Message, idText);
    // This order is refused all the same; the request is made so that the information may be there
    // for a later one.
    asset->RequestInfoTicker();
    return false;
  }
  kind = Ord(info->atAtivoType);
  if (kind == Ord(TAtivoType::atSerieHistorica) && !bReplay) {
    // The live asset keeps no series of its own here, so the general text applies.
    Message = RotText("SymbolCannotBeHistoricalSeries");
    return false;
  }
  // Asked before the replay exit below, so an index is refused in a replay too.
  if (kind == Ord(TAtivoType::atIndice) || kind == Ord(TAtivoType::atETFIndex)) {
    Message = RotText("SymbolCannotBeIndex");
    return false;
  }
  if ((asset->IsCripto() || asset->IsOXR()) && !asset->IsTradable()) {
    Message = RotText("SymbolNonTradable");
    return false;
  }
  // A replay leaves here, before the list of kinds and the expiry: a contract replayed from the
  // past may long have expired by the server's clock.
  if (bReplay) return true;
  if (!IsTradableKind(kind)) {
    Message = RotText("SymbolMustBeStockOptionFrac");
    return false;
  }
  const TDateTime serverNow = GetServerDateTime();
  // A validity of 0 means that the asset does not expire. The server's clock decides, not the
  // local one, and the log line below gives both so that a difference between them can be seen.
  if (asset->Validity() != 0 && serverNow > asset->Validity() && !IsDeveloperDebugMode()) {
    Message = RotText("SymbolExpiredIn") + DateTimeToLogStr(asset->Validity());
    AppendLogError("RoteamentoUtilsU.ValidateAtivo {} ServerClock={} Now={}", Message, DateTimeToLogStr(serverNow),
                   DateTimeToLogStr(Now()));
    return false;
  }
  // The simulator's broker may still take such an asset; ValidateTotalValueOrder makes the same
  // exception.
  if (IsInvalidCriptoAsset(asset) && !IsSimulatorBroker(Routing, AccountDescription.nCorretoraID)) {
    Message = RotText("SymbolExpired");
    return false;
  }
  if (AssetID.strTicker == "DOLPRO") {
    Message = HistoricalSeriesText();
    return false;
  }
  return true;
}

// Judges the exchange first and leaves the asset itself to CheckAssetKind, so an asset that is not
// found on a refused exchange gets the exchange's text. Without an exchange manager no exchange
// counts as replay, deferred or synthetic, and those checks are passed over.
bool CheckAsset(const TRoteamentoManager& Routing, std::string& Message, const TAssetIdentifier& AssetID,
                bool bIgnoreDeferred, const TAccountDescription& AccountDescription, std::uint8_t nAtivoType) {
  TAsset* asset = FindAsset(Routing.DataLoader(), AssetID);
  const TRoteamentoBasicAccount* account = GetBasicAccountByDesc(Routing, AccountDescription);
  const TExchangeManager* exchanges = g_ExchangeManager;
  const std::uint8_t nBolsa = AssetID.nBolsa;
  const bool bReplay = exchanges && exchanges->IsReplay(nBolsa);
  if (nBolsa == ' ') {
    Message = RotText("UnknownSymbol");
    return false;
  }
  if (exchanges && exchanges->IsDeferred(nBolsa, false) && !bIgnoreDeferred) {
    Message = RotText("SymbolNonTradable");
    return false;
  }
  // A replay may use a synthetic exchange. Elsewhere it is refused here, before the asset is
  // looked at, which is why DOLPRO gets its own text both here and in CheckAssetKind.
  if (exchanges && exchanges->BMFSynthetic(nBolsa) && !bReplay) {
    Message = AssetID.strTicker == "DOLPRO" ? HistoricalSeriesText() : RotText("SymbolNonTradable");
    return false;
  }
  // An account that is not found does not refuse the order here; the exchange is then left
  // unrestricted.
  if (account && !bReplay && !IsPermittedExchange(account, nBolsa)) {
    Message = Format(RotText("SymbolMustBeValidStock"), exchanges ? exchanges->GetExchangeDisplayName(nBolsa) : "");
    return false;
  }
  return CheckAssetKind(Routing, Message, AssetID, asset, nAtivoType, bReplay, AccountDescription);
}

}  // namespace

bool ValidateTotalValueOrder(const TRoteamentoManager& Routing, std::string& Message, const TAssetIdentifier& AssetID,
                             std::int32_t nCorretoraID, double dPrice, std::int64_t nQtd) {
  const TAsset* asset = FindAsset(Routing.DataLoader(), AssetID);
  if (!asset) return true;
  if (IsInvalidCriptoAsset(asset) && IsSimulatorBroker(Routing, nCorretoraID)) return true;
  // The quantity counts routing increments: with an increment of 0.01, a quantity of 150, a price
  // of 20 and a multiplier of 1, the total is 0.01 * 150 * 20 = 30, which a minimum of 50 refuses.
  // The product is worked out in doubles, so a large quantity cannot overflow an integer.
  const double total = asset->QtdRotIncrement() * static_cast<double>(nQtd) * dPrice * asset->ContractMultiplier();
  const double minimum = asset->MinNotional();
  // A minimum of 0 means that the asset has none. The largest value is still checked after this,
  // and either test alone can refuse.
  bool result = minimum == 0 || minimum <= total;
  if (Exceeds(total, c_dMaxOrderValue)) {
    Message = RotText("ErroTotal");
    result = false;
  }
  if (result) return true;
  if (asset->IsCripto() && minimum != 0) {
    // Shows enough decimals for a small minimum not to read as zero: 0.0001 gives 4 digits, while
    // 10 gives -1, which is raised to 2. The test for a minimum other than 0 keeps the logarithm
    // finite.
    const int digits = std::max(static_cast<int>(Round(-std::log10(minimum))), 2);
    Message = Format(RotText("ValueTotalMsg"), FloatToStrF(minimum, TFloatFormat::ffNumber, 18, digits),
                     asset->CurrencyCode());
  }
  AppendLogRoteamento(
      "TRoteamentoUtils.ValidateTotalValueOrder : AssetID={} | Message={} | dPrice={} | nQtd={} | dTotal={} | "
      "dMinNotional={}",
      AssetID.ToString(), Message, FloatToStr(dPrice), nQtd, FloatToStr(total), FloatToStr(minimum));
  return false;
}

bool ValidateAtivo(const TRoteamentoManager& Routing, std::string& Message, const TAssetIdentifier& AssetID,
                   bool bIgnoreDeferred, const TAccountDescription& AccountDescription, bool bAcceptTestTickers,
                   std::uint8_t nAtivoType) {
  Message.clear();
  const bool result = CheckAsset(Routing, Message, AssetID, bIgnoreDeferred, AccountDescription, nAtivoType);
  // A test ticker is accepted after the checks have run, so the answer can be true while Message
  // still holds the text of a refusal. Callers must go by the answer, not by whether the text is
  // empty.
  return result || (bAcceptTestTickers && IsTestTicker(AssetID));
}

}  // namespace velmar
