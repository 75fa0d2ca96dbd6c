// The leverage, margin type and position mode that a leveraged account has in each asset. Plain values.
#pragma once

#include <cstdint>
#include <string>

#include "model/market/asset_identifier.h"
#include "model/routing/account_enums.h"
#include "model/routing/order_enums.h"

namespace velmar {

struct TLeverageInfo {
  TAssetIdentifier AssetID;
  double dLeverage = 0;
  std::int32_t nHedgeID = 0;
};

struct TPositionModeInfo {
  TAssetIdentifier AssetID;
  TMarginType mtMargin{};
  TPositionMode pmPositionMode{};
  TMarginType mtMarginAllowed{};
  TPositionMode pmPositionAllowed{};
  bool bFromServer = false;
};

// Leverage and modes together.
struct TTModeConfigInfo {
  TAssetIdentifier AssetID;
  double dLeverage = 0;
  std::int32_t nHedgeID = 0;
  TMarginType mtMargin{};
  TPositionMode pmPositionMode{};
  TMarginType mtMarginAllowed{};
  TPositionMode pmPositionAllowed{};
};

struct TLeverageAsset {
  TAssetIdentifier AssetID;
  TTModeConfigInfo LeverageInfo;
};

struct TLeverageChangeRequest {
  TAssetIdentifier AssetID;
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::int64_t nRequestID = 0;
  std::int32_t nHedgeID = 0;
  TMarginType mtMargin{};
  TPositionMode pmPosition{};
  double dLeverBuy = 0;
  double dLeverSell = 0;
};

// A change of position mode, and its result.
struct TPositionModeRequest {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  TMessageResultCode ResultCode{};
  std::int64_t nMessageID = 0;
  std::string strTicker;
  std::uint8_t nBolsa = 0;
  std::string strMessage;
  TPositionMode pmPositionMode{};
  bool bSimulator = false;
};

// The configuration of one asset as the server reports it, with the result of the request.
struct TPositionAccoutConfig {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strTicker;
  TPositionMode pmPositionMode{};
  TMarginType mtMargin{};
  double dLeverBuy = 0;
  double dLeverSell = 0;
  std::int64_t nRequestID = 0;
  std::uint8_t nBolsa = 0;
  std::string strMessage;
  TMarginType mtMarginAllowed{};
  TPositionMode pmPositionAllowed{};
  TMessageResultCode ResultCode{};
};

}  // namespace velmar
