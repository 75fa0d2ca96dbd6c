// Corporate events and the multipliers that adjust prices for them. Plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "model/market/asset_identifier.h"
#include "platform/date_time.h"

namespace velmar {

VELMAR_ENUM(AdjustType, std::uint8_t, ajtNone, ajtUnknown, ajtJurosRF, ajtDividendo, ajtRendimento, ajtSubscricao,
            ajtDesdobramento, ajtResgateTotalRF, ajtResgateTotalRV, ajtAmortizacaoRF, ajtJurosCapProprio,
            ajtSubsComRenuncia, ajtBonificacao, ajtGrupamento, ajtJuncaoSerie, ajtCisao, ajtPrioridadeSubs,
            ajtRestCapital);

// Which events a series is adjusted for.
VELMAR_ENUM(TDataserieAdjustType, std::uint8_t, datBoth, datNone, datAdjust, datSplit);

std::string AdjustTypeToStr(AdjustType type);

struct TAdjustmentRec {
  TAssetIdentifier AssetID;
  AdjustType atTipo{};
  std::string strObserv;
  double dValue = 0;
  std::string strValue;
  TDateTime dtAjuste = 0;     // ex-date
  TDateTime dtDeliber = 0;    // approval
  TDateTime dtPagamento = 0;  // payment
  bool bSoma = false;         // the value is an amount, not a factor
  bool bAfetaPreco = false;

  bool IsSplit() const;
};

struct TShownAdjustments {
  bool bShowSplits = false;
  bool bShowDividends = false;

  bool operator==(const TShownAdjustments&) const = default;
};

// A default-constructed one changes nothing.
struct TAdjustMultiplier {
  double dSplitMult = 1;
  double dDividendMult = 1;
  double dQtdMult = 1;

  static constexpr TAdjustMultiplier FromSplitMultiplier(double factor) { return {.dSplitMult = factor}; }
  static constexpr TAdjustMultiplier FromDividendMultiplier(double factor) { return {.dDividendMult = factor}; }
  static constexpr TAdjustMultiplier FromQtdMultiplier(double factor) { return {.dQtdMult = factor}; }

  // The products; one that is negative or no number becomes 1.
  [[nodiscard]] TAdjustMultiplier CombineWith(const TAdjustMultiplier& AccLaterAdjust) const;
  double ApplyTo(double dValue, TShownAdjustments shown) const;
  double ApplyToVolume(double dValue, TShownAdjustments shown) const;
};

// The multiplier last sent. It is compared bit for bit, so that NaN equals itself and causes no endless resending.
struct TAdjustMultiplierChecksum {
  double dSplitMult = 0;
  double dDividendMult = 0;
  double dQtdMult = 0;

  bool operator==(const TAdjustMultiplier& multiplier) const;
};

struct AdjustMessageResultRec {
  std::vector<TAdjustmentRec> lstAdjusts;
  TAssetIdentifier AssetID;
  std::uint32_t nChecksum = 0;
};

struct AdjustMessageRequest {
  TAssetIdentifier AssetID;
  TDateTime dtRequest = 0;
  bool bReload = false;
};

}  // namespace velmar
