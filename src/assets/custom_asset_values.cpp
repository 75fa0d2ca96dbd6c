// What an asset's attributes mean to the rest of the library: its kind, quantities, prices and currency texts.
#include <algorithm>
#include <array>
#include <cmath>

#include "assets/custom_asset.h"
#include "core/constant_texts.h"
#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/calendar/working_days.h"
#include "model/market/currency.h"
#include "model/market/exchange_manager.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

using enum TSecurityType;

constexpr std::string_view c_strQtdDisplayError = "TCustomAsset.GetQtdDisplay Error=";

// The small addend keeps 0.29, which is stored as 0.28999..., from losing its last digit.
double TruncateTo(double value, std::int32_t decimals) {
  // Decimals beyond the count are cut, not rounded: 1.239 with 2 decimals gives 1.23, and 0.29
  // becomes 29.000000001 before Trunc().
  const Extended scale = IntPower(10, decimals);
  return static_cast<double>(static_cast<Extended>(Trunc((value + 1e-11L) * scale)) / scale);
}

std::string WithThousands(Extended value, std::int32_t decimals) {
  return FloatToStrF(value, TFloatFormat::ffNumber, 18, decimals);
}

}  // namespace

// Kinds

bool TCustomAsset::IsStock() const {
  return IsOneOf(m_stSecurityType, stStock, stETF, stCommonStock, stPreferredStock, stRights);
}

bool TCustomAsset::IsFuture() const { return IsOneOf(m_stSecurityType, stFuture, stFutureOption); }

bool TCustomAsset::IsOption() const {
  // stFutureOption is in IsFuture() too, so both can be true for one asset.
  return IsOneOf(m_stSecurityType, stSpotOption, stFutureOption, stOption, stOptionOnIndex) || IsCriptoOption();
}

bool TCustomAsset::IsCriptoPerpetualFuture() const {
  // A perpetual contract carries either no date or one in the year 3000; the open upper end takes
  // in 31 December with any time of day.
  const bool inYear3000 = m_dtValidity >= EncodeDate(3000, 1, 1) && m_dtValidity < EncodeDate(3001, 1, 1);
  return m_bIsCriptoFuture && (m_dtValidity == 0 || inYear3000);
}

bool TCustomAsset::BelongsToAssetGroup(TBrivantoType btGroup, bool bByBrivantoType) const {
  using enum TBrivantoType;
  // On this path a group other than btSpot and btFutures gives false. On the other, a btStock
  // asset belongs to btStock and also to btSpot.
  if (!bByBrivantoType) return btGroup == btSpot ? IsStock() : btGroup == btFutures && IsFuture();
  return btGroup == m_btBrivantoType ||
         (btGroup == btSpot && IsOneOf(m_btBrivantoType, btStock, btCommonStock, btPreferredStock));
}

bool TCustomAsset::IsTradable() const {
  using enum TAtivoType;
  constexpr TAtivoType a5xAsset{15};
  if (!IsOneOf(m_atTipoAtivo, atAtivo, atOpcao, atFracionario, atAtivoBMF, atFII, atETF, atTradeableUnknown, atBDR,
               a5xAsset)) {
    return false;
  }
  if (m_bIsHarrowen && (IsOption() || Ticker().starts_with("BF-"))) return false;
  // The crypto subtype counts only for crypto and OXR assets; for the rest it is ignored.
  return !(m_bIsCripto || IsOXR()) || m_cstCryptoSubType != TCryptoSubType::csNonTradable;
}

bool TCustomAsset::IsContractBased() const {
  if (Bolsa() == 14) return IsKnownCurrencyCode(m_strCurrency);
  return m_bIsCriptoFuture && IsOneOf(Bolsa(), 13, '3');
}

bool TCustomAsset::IsInverseContract() const { return IsContractBased() && IsKnownCurrencyCode(m_strCurrency); }

bool TCustomAsset::HasFracionary() const {
  return !IsInternational() && !IsOXR() && !m_bReplay && m_atTipoAtivo != TAtivoType::atFracionario &&
         IsOneOf(m_stSecurityType, stStock, stCommonStock, stPreferredStock, stRights);
}

std::string TCustomAsset::StrCryptoType() const {
  return GeneralText(m_bIsCriptoFuture ? "Futures" : IsCriptoOption() ? "Option" : "Spot");
}

// Quantities

double TCustomAsset::LoteVol() const {
  const double volume = static_cast<double>(m_nLoteVol) * m_dQtdIncrement;
  return volume == 0 ? 1 : volume;
}

// What does not fit after the conversion stays as it is.
std::int64_t TCustomAsset::ToRoutingUnits(std::int64_t nQtd) const {
  // 5 units at an increment of 0.01 become 50 at a routing increment of 0.001. A zero routing
  // increment gives infinity or NaN, which fail the comparison below as a result beyond 64 bits
  // does, so Round() is not reached.
  const double converted = static_cast<double>(nQtd) * (QtdIncrement() / QtdRotIncrement());
  return std::fabs(converted) < 0x1p63 ? Round(converted) : nQtd;
}

std::int64_t TCustomAsset::RotLote() const { return ToRoutingUnits(Lote()); }
std::int64_t TCustomAsset::MinRotOrderQtd() const { return ToRoutingUnits(m_nMinOrderQtd); }
// Goes through MaxOrderQtd(), so that a negative maximum is turned into 0 before the conversion.
std::int64_t TCustomAsset::MaxRotOrderQtd() const { return ToRoutingUnits(MaxOrderQtd()); }

std::int64_t TCustomAsset::MaxOrderQtd() const {
  if (m_nMaxOrderQtd >= 0) return m_nMaxOrderQtd;
  TExceptionObject::SilentException(
      this, fmt::format("TCustomAsset.GetMaxOrderQtd : Asset={} MaxQtd={} ContractMultiplier={} Error=MaxOrderQtd < 0",
                        m_AssetID.ToString(), m_nMaxOrderQtd, FloatToStr(m_dContractMultiplier)));
  return 0;
}

double TCustomAsset::NormalizeVolume(double a_dRawVolume) const {
  return VolumeMultiplierBolsas.Contains(Bolsa()) ? a_dRawVolume * ContractMultiplier() : a_dRawVolume;
}

// The trailing ## joins the leading 0 of the pattern: 3 digits give ###,###,###,###,##0.00###.
std::string TCustomAsset::DisplayQtdRegex() const { return "###,###,###,###,##" + BuildQtdRegex(); }

std::string TCustomAsset::GetQtdDisplay(std::int64_t nQtd, const TQtdDisplayOptions& options,
                                        double dQtdIncrement) const {
  auto value = static_cast<double>(nQtd);
  std::int32_t precision = 0;
  const auto scale = [&] {
    const bool inSteps = m_bHasNewInfoData || IsOXR();
    // An increment of -1 stands for the asset's own. 1500 in steps of 0.001 is 1.5.
    const double scaled = inSteps ? value * (dQtdIncrement == -1 ? QtdIncrement() : dQtdIncrement) : value;
    const std::int32_t decimals = inSteps ? options.nPrecision : options.bPretty ? 2 : m_nQtdDigits;
    value = options.bTruncPrecision ? TruncateTo(scaled, decimals) : scaled;
    // Set last, so that a throw before it leaves the plain count with no decimals, the same
    // outcome as bForceDefaults.
    precision = decimals;
  };
  if (!options.bForceDefaults) GuardedSilent(c_strQtdDisplayError, scale);

  if (options.bPretty) return PrettyQtd(value, precision);
  // -1 asks for the pattern instead of a fixed number of decimals.
  if (precision != -1) return WithThousands(value, precision);
  return FormatFloat(options.bUseDisplayQtdRegex && m_bIsCripto ? DisplayQtdRegex() : m_strQtdRegex, value);
}

std::string TCustomAsset::PrettyQtd(double value, std::int32_t precision) const {
  constexpr std::array suffixes{"", "k", "M", "B"};
  if (precision == -1) precision = m_bIsCripto ? m_nQtdDigitsSuperDOM : 2;

  Extended shown = std::fabs(value);
  std::size_t thousands = 0;
  // 1,500,000 passes twice and becomes 1.5 with M. The loop stops at the last suffix, so 5e12
  // stays 5,000 with B.
  for (; shown >= 1'000 && thousands + 1 < suffixes.size(); ++thousands) shown /= 1'000;
  // Cut so that 1,999 shows as 1k; formatting with no decimals would round it to 2k.
  if (precision == 0) shown = std::trunc(shown);
  const std::int32_t decimals = thousands > 0 || m_bHasNewInfoData ? precision : 0;
  return (value < 0 ? "-" : "") + WithThousands(shown, decimals) + suffixes[thousands];
}

double TCustomAsset::GetQtdFormated(std::int64_t nQtd, const TQtdDisplayOptions& options) const {
  auto value = static_cast<double>(nQtd);
  GuardedSilent(c_strQtdDisplayError, [&] {
    const double scaled = m_bHasNewInfoData ? value * QtdRotIncrement() : value;
    const std::int32_t decimals = options.bPretty && !m_bHasNewInfoData ? 2 : m_nQtdDigits;
    value = options.bTruncPrecision ? TruncateTo(scaled, decimals) : scaled;
  });
  return value;
}

// Prices

std::int32_t TCustomAsset::DisplayDigits() const {
  if (IsSynthetic()) return m_nDisplayQtyDigits;
  return m_bHasNewInfoData ? m_nDisplayPriceDigits : m_nRealFloatDigits;
}

std::int32_t TCustomAsset::TotalDigits() const { return m_bIsCripto && !m_bIsFiat ? std::max(DisplayDigits(), 2) : 2; }

std::string TCustomAsset::DisplayFormat() const {
  // 5 float digits give #,##0.00000, while Forex assets stay at two decimals.
  return "#,##0.00" + std::string(IsForex() ? 0 : std::max(m_nFloatDigits - 2, 0), '0');
}

double TCustomAsset::ContractMultiplier() const {
  // Stores the default in m_dContractMultiplier although the method is const, so that later calls
  // can return it directly. A multiplier the server sent as -1 gets its value here.
  if (!(m_dContractMultiplier > 0 && std::isfinite(m_dContractMultiplier))) {
    m_dContractMultiplier = m_ExchangeManager.GetDefaultContractMultiplier(m_AssetID);
  }
  return m_dContractMultiplier;
}

double TCustomAsset::PipValue() const {
  const double value = PipDefinition() * ContractMultiplier();
  return value == 0 ? 1 : value;
}

double TCustomAsset::MaxLeverage() const {
  // A positive leverage from the ticker wins over the fallback by exchange.
  if (m_dMaxLeverage > 0) return m_dMaxLeverage;
  switch (Bolsa()) {
    case 14: return 100;
    case '-':
    case 'S': return 20;
    case 'U': return 125;
    default: return 25;
  }
}

double TCustomAsset::GetMarketPriceIncrement(double dPrice) const {
  // The order of the tests decides: DI1 contracts and options are caught before the general BMF
  // factor. A step of 5 on BMF gives 200, an option with step 0.01 gives 0.20, and on Bovespa a
  // price of 10 gives 1.50.
  const double step = m_dMinOrderIncrement;
  if (step == 0) return dPrice * 0.01;
  if (m_bIsCripto) return step;
  if (IsDI1Ticker(Ticker())) return 7 * step;
  if (m_atTipoAtivo == TAtivoType::atOpcao) return 20 * step;
  if (m_bIsBMF) return (m_AssetID.IsCriptoContract() ? 100 : 40) * step;
  return dPrice * (m_bIsBovespa ? 0.15 : m_bIsMarlow ? 0.01 : 0.05);
}

// Currencies

std::string TCustomAsset::CurrencyCode() const {
  return m_bIsCripto ? m_strCurrency : CurrencySymbol(m_pcPriceCurrency);
}

const std::string& TCustomAsset::MarginAsset() const {
  return m_strMarginAsset.empty() ? GetDefaultMarginAsset() : m_strMarginAsset;
}

// Returns a reference to a member, so the text can change with the next description and must not
// outlive the asset. Base BTC with a currency that is a known code gives BTC on exchanges 13, 14
// and '3'; elsewhere, unless IsDeribit() holds, the currency is the margin.
const std::string& TCustomAsset::GetDefaultMarginAsset() const {
  const bool inBaseCoin = IsDeribit() || (IsOneOf(Bolsa(), 13, 14, '3') && IsKnownCurrencyCode(m_strCurrency));
  return inBaseCoin ? m_strBaseAsset : m_strCurrency;
}

}  // namespace velmar
