// Knows which asset carries the rate of a currency pair on which exchange, and how rates combine: directly, inverted,
// or through the real. A descendant supplies the prices. No lock: one thread uses an instance at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "core/enum_names.h"
#include "platform/date_time.h"

namespace velmar {

// ccrWait: the asset exists but has no price yet. ccrFallBackMoment: the price of a moment, not the close.
VELMAR_ENUM(TCurrencyConvertResult, std::uint8_t, ccrOK, ccrWait, ccrFail, ccrFallBackMoment, ccrFromFile);

// What a listener uses a conversion for.
VELMAR_ENUM(TSourceConvType, std::uint8_t, sctNone, sctFinancialOperation, sctFinancialChart);

std::string CurrencyConvertResultToString(TCurrencyConvertResult result);

class TCurrencyConverterBase {
 public:
  // The exchange of the built-in rate assets.
  static constexpr std::uint8_t c_nRatesExchange = 'O';

  // Knows every pair of the twenty main currencies.
  TCurrencyConverterBase();
  virtual ~TCurrencyConverterBase() = default;

  // Says that the asset named like the pair ("USD/BRL") carries its rate on that exchange.
  void AddConversion(const std::string& strPair, std::uint8_t nExchange, const std::string& strFeed);

  // The factor that turns an amount of strSource into strDest. dOut is a rate only after ccrOK or ccrFallBackMoment.
  // strPath collects what GetQuote says of the assets used.
  TCurrencyConvertResult GetConvertRate(const std::string& strSource, const std::string& strDest,
                                        std::uint8_t nExchange, double& dOut, std::string& strPath,
                                        std::uint8_t bosSide, TDateTime dtDate);
  TCurrencyConvertResult GetConvertRate(const std::string& strSource, const std::string& strDest, double& dOut,
                                        std::string& strPath, std::uint8_t bosSide, TDateTime dtDate) {
    return GetConvertRate(strSource, strDest, 0, dOut, strPath, bosSide, dtDate);
  }

 protected:
  // The price of the asset whose key (USD/BRL_79_0) TAssetIdentifier::FromString reads.
  virtual TCurrencyConvertResult GetQuote(const std::string& strAssetKey, double& dQuote, std::string& strPath,
                                          std::uint8_t bosSide, TDateTime dtDate) = 0;

 private:
  // Asset keys by exchange; never empty.
  using TPairTable = std::map<std::uint8_t, std::string>;

  struct TConversion {
    std::string strAssetKey;  // empty when there is none
    bool bInverse = false;
  };

  const TPairTable* FindPair(const std::string& strSource, const std::string& strDest) const;
  TConversion FindConversion(const std::string& strSource, const std::string& strDest, std::uint8_t nExchange) const;
  static std::string FirstAssetKey(const TPairTable* table);
  TCurrencyConvertResult GetAssetRate(const TConversion& conversion, double& dOut, std::string& strPath,
                                      std::uint8_t bosSide, TDateTime dtDate);
  TCurrencyConvertResult GetRateThroughReal(const std::string& strSource, const std::string& strDest, double& dOut,
                                            std::string& strPath, std::uint8_t bosSide, TDateTime dtDate);

  std::unordered_map<std::string, TPairTable> m_dictConversions;
};

}  // namespace velmar
