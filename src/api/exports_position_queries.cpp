// The exports that read an account's positions: one asset's position, in a buffer of the library's or a record of the
// host's, and the assets that the position holds. Each reads under the engine lock; the enumeration callback runs
// after it is let go.
#include <cstdlib>
#include <cstring>
#include <new>

#include "api/export_support.h"
#include "api/marshalling.h"
#include "api/record_versions.h"
#include "api/routing_lookups.h"
#include "core/byte_writer.h"
#include "core/engine_lock.h"
#include "core/enum_names.h"
#include "platform/encodings.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"

using namespace velmar;

namespace {

bool IsEmptyText(const char16_t* text) { return !text || *text == 0; }

// The position asset that the host asks about, of its hedge id 0; null without a position.
TRoteamentoAccountAsset* PositionAssetOf(const TRoteamentoBasicAccount& account, const TAssetIdentifier& asset) {
  TRoteamentoAccountPosition* position = account.Position();
  return position ? position->GetPositionAsset(asset, 0) : nullptr;
}

// What both generations read of a position asset.
struct TPositionValues {
  std::int64_t nOpenQuantity = 0;
  double dOpenAveragePrice = 0;
  std::uint8_t nOpenSide = 0;
  double dDailyAverageSellPrice = 0;
  std::int64_t nDailySellQuantity = 0;
  double dDailyAverageBuyPrice = 0;
  std::int64_t nDailyBuyQuantity = 0;
  std::int64_t arCustody[9]{};  // D1, D2, D3, blocked, pending, allocated, provisioned, total, available

  TPositionValues(TRoteamentoAccountAsset& asset, TPositionType type) {
    const std::string currency = asset.Kind().GetCurrencyAssetCode();
    nOpenQuantity = asset.GetQtdOpenPosition(type);
    dOpenAveragePrice = asset.AvgPrices().GetAvgPriceOpenPosition(currency, type);
    nOpenSide = static_cast<std::uint8_t>(asset.GetSideOpenPosition(type));
    dDailyAverageSellPrice = asset.DayTotals().GetSellAvgPriceDaily(currency, type);
    nDailySellQuantity = asset.DayTotals().GetSellQtdDaily(type);
    dDailyAverageBuyPrice = asset.DayTotals().GetBuyAvgPriceDaily(currency, type);
    nDailyBuyQuantity = asset.DayTotals().GetBuyQtdDaily(type);
    const TAssetCustody& held = asset.Custody();
    const std::int64_t custody[] = {held.QtdD1(),        held.QtdD2(),      held.QtdD3(),
                                    held.QtdBlocked(),   held.QtdPending(), held.QtdAlloc(),
                                    held.QtdProvision(), held.Qtd(),        asset.GetQtdAvailablePosition(type)};
    std::copy(std::begin(custody), std::end(custody), arCustody);
  }
};

// A text of the buffer: its byte count, then its ANSI bytes.
void WriteAnsiText(TByteWriter& out, std::string_view text) {
  const std::string ansi = Utf8ToAnsi(text);
  out.Word(static_cast<std::uint16_t>(ansi.size()));
  out.Chars(ansi);
}

// The first generation's buffer: its count and size, then the position when there is one. The host frees it.
void* PositionBuffer(const TRoteamentoAccount& account, const TAssetIdentifier& asset,
                     TRoteamentoAccountAsset* position) {
  TByteWriter out;
  out.Int32(position ? 1 : 0);
  out.Int32(0);  // the size, once it is known
  if (position) {
    const TPositionValues values(*position, TPositionType::ptIntraday);
    out.Int32(account.GetCorretoraID());
    WriteAnsiText(out, account.AccountID());
    WriteAnsiText(out, account.NomeTitular());
    WriteAnsiText(out, asset.strTicker);
    out.Int32(SaturatedInt32(values.nOpenQuantity));
    out.Double(values.dOpenAveragePrice);
    out.Double(values.dDailyAverageSellPrice);
    out.Int32(SaturatedInt32(values.nDailySellQuantity));
    out.Double(values.dDailyAverageBuyPrice);
    out.Int32(SaturatedInt32(values.nDailyBuyQuantity));
    for (const std::int64_t quantity : values.arCustody) out.Int32(SaturatedInt32(quantity));
    out.Byte(values.nOpenSide);
  }
  TBytes bytes = out.Take();
  const auto size = static_cast<std::int32_t>(bytes.size());
  std::memcpy(bytes.data() + sizeof(std::int32_t), &size, sizeof size);
  void* buffer = std::malloc(bytes.size());
  if (!buffer) throw std::bad_alloc();
  std::memcpy(buffer, bytes.data(), bytes.size());
  return buffer;
}

void FillPosition(TConnectorTradingAccountPosition& out, TRoteamentoAccountAsset& asset, TPositionType type) {
  const TPositionValues values(asset, type);
  out.OpenQuantity = values.nOpenQuantity;
  out.OpenAveragePrice = values.dOpenAveragePrice;
  out.OpenSide = values.nOpenSide;
  out.DailyAverageSellPrice = values.dDailyAverageSellPrice;
  out.DailySellQuantity = values.nDailySellQuantity;
  out.DailyAverageBuyPrice = values.dDailyAverageBuyPrice;
  out.DailyBuyQuantity = values.nDailyBuyQuantity;
  std::int64_t* const custody[] = {&out.DailyQuantityD1,        &out.DailyQuantityD2,      &out.DailyQuantityD3,
                                   &out.DailyQuantityBlocked,   &out.DailyQuantityPending, &out.DailyQuantityAlloc,
                                   &out.DailyQuantityProvision, &out.DailyQuantity,        &out.DailyQuantityAvailable};
  for (std::size_t i = 0; i < std::size(custody); ++i) *custody[i] = values.arCustody[i];
}

// An asset of the position as the host's callback takes it; the texts are the object's own.
struct THostPositionAsset {
  std::u16string strTicker;
  std::u16string strExchange;
  std::uint8_t nFeed = 0;
};

}  // namespace

void* GetPosition(const char16_t* account, const char16_t* broker, const char16_t* ticker, const char16_t* exchange) {
  void* result = nullptr;
  Guarded(
      [&] {
        if (IsEmptyText(ticker) || IsEmptyText(account) || IsEmptyText(broker) || IsEmptyText(exchange)) return;
        const TAssetIdentifier asset = TextsToAssetIdentifier(ticker, exchange);
        if (asset.nBolsa == ' ' || asset.nBolsa == '0') return;
        const TExportScope scope;
        if (!RoutingManager()) return;
        const TRoteamentoAccount* found = AccountOfTexts(account, broker);
        if (!found) return;
        result = PositionBuffer(*found, asset, PositionAssetOf(*found, asset));
      },
      [](const std::string& error) { AppendLogError("ConnectorLibraryU.GetPosition : ERROR={}", error); });
  return result;
}

int32_t GetPositionV2(TConnectorTradingAccountPosition* position) {
  return ReportedExport("ConnectorTradingLibraryU.GetPositionV2", [&] {
    const TExportScope scope;
    if (const std::int32_t ready = RoutingReadiness(); ready != BV_OK) return ready;
    if (!position) return BV_INVALID_ARGS;
    if (const std::int32_t versions = RecordVersions(*position, 2); versions != BV_OK) return versions;
    const TRoteamentoBasicAccount* account = FindConnectorAccount(position->AccountID);
    if (!account) return BV_NOT_FOUND;
    TRoteamentoAccountAsset* asset =
        PositionAssetOf(*account, ConnectorAssetIdentifierToAssetIdentifier(position->AssetID));
    if (!asset) return BV_NO_POSITION;
    TPositionType type = TPositionType::ptIntraday;
    if (position->Version >= 1) {
      type = TPositionType{position->PositionType};
      if (!IsOneOf(type, TPositionType::ptIntraday, TPositionType::ptConsolidated)) return BV_OUT_OF_RANGE;
    }
    FillPosition(*position, *asset, type);
    if (position->Version == 2) position->EventID = asset->ServerPosition().GetLastEventID();
    return BV_OK;
  });
}

int32_t EnumerateAllPositionAssets(const TConnectorAccountIdentifier* accountID, int32_t /*reserved*/, intptr_t param,
                                   TConnectorEnumeratePositionAssetsProc callback) {
  return ReportedExport("ConnectorTradingLibraryU.EnumerateAllPositionAssets", [&] {
    std::vector<THostPositionAsset> assets;
    {
      const TExportScope scope;
      if (const std::int32_t ready = RoutingReadiness(); ready != BV_OK) return ready;
      if (const std::int32_t versions = IdentifierVersions(accountID); versions != BV_OK) return versions;
      const TRoteamentoBasicAccount* account = accountID ? FindConnectorAccount(*accountID) : nullptr;
      if (!account) return BV_NOT_FOUND;
      if (!callback) return BV_INVALID_ARGS;
      // An asset held under several hedge ids is offered once for each.
      if (const TRoteamentoAccountPosition* held = account->Position()) {
        for (const TAssetHedgeIdentifier& key : held->AssetKeys()) {
          assets.push_back({Utf8ToUtf16(key.AssetID.strTicker), Utf8ToUtf16(BolsaToStr(key.AssetID.nBolsa)),
                            static_cast<std::uint8_t>(key.AssetID.ftFeed)});
        }
      }
    }
    for (const THostPositionAsset& asset : assets) {
      const TConnectorAssetIdentifier identifier{.Version = 0,
                                                 .Ticker = asset.strTicker.c_str(),
                                                 .Exchange = asset.strExchange.c_str(),
                                                 .FeedType = asset.nFeed};
      bool bContinue = true;
      CallHost("ConnectorTradingLibraryU.EnumerateAllPositionAssets",
               [&] { bContinue = callback(&identifier, param) != 0; });
      if (!bContinue) break;
    }
    return BV_OK;
  });
}
