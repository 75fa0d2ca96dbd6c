// The rules that an account asset's results follow: whether a result is converted and can be computed at all, the
// coin a price converts from, the consolidated buy price, whether the reference trades today, an expired option's
// close, the digits results are rounded to, the account's leverage and the rates between currencies. Connector thread
// only; a view that the account asset builds on use, holding nothing but the asset.
#pragma once

#include <cstdint>
#include <string>

#include "model/market/currency_converter_base.h"
#include "platform/date_time.h"

namespace velmar {

class TAsset;
class TRoteamentoAccountAsset;
struct TAssetIdentifier;
struct TMarketSession;
struct TPositionResult;

class TAssetResultRules {
 public:
  explicit TAssetResultRules(TRoteamentoAccountAsset& AccountAsset) : m_AccountAsset(AccountAsset) {}

  bool MustConvertResult(const TAssetIdentifier* pAssetIDRef) const;
  bool CanCalculateResult();
  std::string GetConversionCoin(const TAsset* Asset) const;
  double GetConsolidatedBuyPrice();
  bool HasSessionToday(TAsset* AssetRef, TMarketSession& Session) const;
  // The rate between two currencies for this asset as the converter's listener; 1 without a converter.
  double Rate(const std::string& strSource, const std::string& strDest, TDateTime dtDate, std::uint8_t nExchange,
              TCurrencyConvertResult* ccrRes = nullptr);
  // The code of the routing preferences' currency view.
  std::string ViewCurrencyCode() const;
  // The reference's float digits, at least 2.
  static int PriceDigits(const TAsset* Reference);
  bool IsExpiredOption(const TAsset* Reference) const;
  double GetAccountLeverage() const;
  // A futures result moves with the leverage in all but money.
  static void ScaleByLeverage(TPositionResult& Result, double dLeverage);

 private:
  TRoteamentoAccountAsset& m_AccountAsset;  // the asset it is built on
};

}  // namespace velmar
