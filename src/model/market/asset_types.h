// Small enumerations, code lists and records that describe assets. Plain values, used on every thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/enum_names.h"
#include "model/market/asset_identifier.h"

namespace velmar {

// Where an asset's ticker information came from.
VELMAR_ENUM(TDataStatus, std::uint8_t, dsUnloaded, dsLocal, dsRequestServer, dsFromServer);
VELMAR_ENUM(TTickerPart, std::uint8_t, tpNone, tpFull, tpPrefix, tpSuffix);
VELMAR_ENUM(TOptionTheoreticalModel, std::uint8_t, tmBlackAndScholes, tmBinomialTree);
VELMAR_ENUM(TAtivoType, std::uint8_t, atAtivo, atOpcao, atIndice, atFracionario, atSerieHistorica, atAtivoBMF,
            atEconomic, atInternationalIndex, atInternational, atFII, atETF, atTradeableUnknown, atFuturos, atBDR,
            atETFIndex, atUnknown = 255);

inline constexpr std::array<std::string_view, 30> FiatCodes{
    "ARS", "BRL", "USD", "EUR", "GBP", "JPY", "ZAR", "CAD", "CLP", "CNY", "MXN", "NOK", "RUB", "SEK", "CHF",
    "TRY", "AUD", "CNH", "SGD", "PNL", "HUF", "UAH", "INR", "NZD", "CZK", "HKD", "DKK", "HRK", "SAR", "KRW"};
inline constexpr std::array<std::string_view, 11> MainCriptoCodes{"USDT", "BTC",  "ETH",  "XRP", "ADA", "DOGE",
                                                                  "XLM",  "USDC", "LINK", "UNI", "DOT"};

bool IsFiatCode(std::string_view code);
bool IsMainCriptoCode(std::string_view code);

// The enumerator's name; empty for a value that has none.
std::string DataStatusToStr(TDataStatus status);
std::string AtivoTypeToStr(TAtivoType type);
// 'C' for a call (0), 'V' for a put (1), else 'I'.
constexpr char OptionTypeToChar(std::uint8_t type) { return type == 0 ? 'C' : type == 1 ? 'V' : 'I'; }

// The text without the suffix, but only when the suffix occurs nowhere before its end.
std::string RemoveTickerSuffix(std::string_view text, std::string_view suffix);

struct TAssetIconOptions {
  bool bOption = false;
  bool bCripto = false;
  bool bResource = false;  // the name of the icon's resource, not the text drawn in its place
};
std::string AssetIconName(std::string_view baseText, const TAssetIdentifier& asset, std::string_view underlyingTicker,
                          TAssetIconOptions options);

struct TPositionReport {
  double dCurrAvgPrice = 0;
  std::int64_t nQtd = 0;

  std::string ToString() const;
};

struct TAssetPositionResume {
  double dAvgPrice = 0;
  std::optional<std::vector<TPositionReport>> lstPositionReports;

  std::string ToString() const;
};

}  // namespace velmar
