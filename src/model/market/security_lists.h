// The server's lists of securities, and searches among them. Plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/market/security_types.h"
#include "platform/date_time.h"

namespace velmar {

VELMAR_ENUM(TSecurityListType, std::uint8_t, slAllTickers = 2, slMetrics, slRR, slDI1 = 6, slMetricsBases,
            slslSynthetic, slslExchangeTickers, slSearch, slOptionBuy, slOptionSell, slHashAlgorithms = 15,
            slProofOfType, slMainCryptoCurrencies, slCurrencyAsset, slBaseAsset, slOptionBuyAndSell,
            slAllTickersNicename = 23, slDAP = 25, slFRC, slGlobalAssetTickers);

// These kinds go by their numbers in logs and file names, so they are no enumerators.
inline constexpr TSecurityListType c_slCurrencyAssetNiceName{21};
inline constexpr TSecurityListType c_slBaseAssetNiceName{22};
inline constexpr TSecurityListType c_slFuturesContracts{28};

VELMAR_ENUM(TSearchResultType, std::uint8_t, rtHard, rtSoft);

std::string SecurityListTypeToStr(TSecurityListType type);
std::string SearchResultTypeToStr(TSearchResultType type);

// Names one list.
struct SecurityList {
  std::string strTicker;
  std::uint8_t nBolsa = 0;
  TSecurityListType slType{};
  TBrivantoType btType{};
  std::int64_t nGlobalAssetID = 0;
  std::int32_t nGlobalAssetInstance = 0;
};

// One entry of a list.
struct TSecurityAssetID {
  TAssetIdentifier AssetID;
  std::string NiceName;
  TDateTime dtValidity = 0;
  double dStrikePrice = 0;
  std::uint8_t esStyle = 0;  // exercise style; 255 when not given
  char osType = 0;           // see OptionTypeToChar
};

using TSecurityAssetIDList = std::vector<TSecurityAssetID>;

// Sorts entries by their assets' names.
struct TSecurityAssetIDComparer {
  static int Compare(const TSecurityAssetID& left, const TSecurityAssetID& right);
  bool operator()(const TSecurityAssetID& left, const TSecurityAssetID& right) const {
    return Compare(left, right) < 0;
  }
};

struct TResultSecurityList {
  SecurityList Security;
  std::optional<TSecurityAssetIDList> AssetList;  // absent until the first packet
  std::int64_t nStart = 0;                        // when it was asked for, in nanoseconds of the monotonic clock
};

// A ticker search.
struct TReqTickerMsgRec {
  std::string strWord;
  std::uint8_t SearchType = 0;
  TSecurityType SecurityType{};
  TSecuritySubType SecuritySubType{};
  std::string strBolsa;
  std::string strCountry;
  TSearchResultType ResultType{};
};

struct TickerListItem {
  TAssetIdentifier AssetID;
  std::string strName;
  double dClose = 0;
  double dVariation = 0;
  TContractStatus csContract{};
};

struct TTickerListReq {
  std::string strSearch;
  std::vector<TickerListItem> lstTicker;
};

}  // namespace velmar
