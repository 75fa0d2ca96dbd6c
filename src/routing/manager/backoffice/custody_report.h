// The custody report: one account's positions on the equities or the derivatives exchange, as an HTML document.
// The figures come from the account's live position objects; the builders are pure. Connector thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/routing/position_enums.h"
#include "platform/date_time.h"

namespace velmar {

class TRoteamentoAccount;
class TRoteamentoBasicAsset;
struct TKrovanBrokerInfoReturnRec;

// What the report reads of one position asset, for the configured position kind.
struct TCustodyAssetFigures {
  std::string strTicker;
  std::uint8_t nBolsa = 0;
  std::string strNiceName;
  std::uint8_t nTypeCode = 0;  // the asset's TAtivoType
  std::int64_t nQtdOpen = 0;
  std::int64_t nBuyDaily = 0;
  std::int64_t nSellDaily = 0;
  std::int64_t nQtdPending = 0;
  std::int64_t nQtdBlocked = 0;
  std::int64_t nBorrowQtd = 0;
  double dClose = 0;
  double dValue = 0;
  // For the visibility rule.
  bool bOpenIntraday = false;
  bool bOpenCustody = false;
  bool bOpenConsolidated = false;
  bool bTradedTodayIntraday = false;  // bought or sold today, intraday
  bool bTradedTodayDefault = false;   // bought or sold today, by the default kind
};

struct TCustodyRow {
  TCustodyAssetFigures Figures;
  std::int64_t nWalletID = 0;  // 0 shows as "-"
};

// The routing settings that choose the kind of position and the assets shown.
struct TCustodySettings {
  TPositionType ptPosition = TPositionType::ptConsolidated;
  bool bShowOnlyPositonAsset = false;
};

struct TCustodyRequest {
  std::uint8_t nExchange = 0;       // 'B' or 'F'
  std::int32_t nExibitionType = 0;  // 0 by wallet, else the account as a whole
  std::int32_t nMarketType = 0;     // 0 all, 1 spot, 2 options, 3 forward
};

TCustodyAssetFigures CustodyFigures(TRoteamentoBasicAsset& asset, TPositionType ptPosition);
bool IsCustodyAssetVisible(const TCustodyAssetFigures& asset, const TCustodySettings& settings);
bool AssetMatchesFilter(const TCustodyAssetFigures& asset, std::int32_t nMarketType);
std::string_view MarketTypeOfAsset(const TCustodyAssetFigures& asset);
std::string_view ExhibitionTypeToStr(std::int32_t nExibitionType);
std::string_view MarketFilterToStr(std::int32_t nMarketType);

// The rows of the report: the account's position assets for an account-wide request; for an equities one by
// wallet, the position assets of the account's wallets, with their wallet ids.
std::vector<TCustodyRow> CustodyRowsOf(TRoteamentoAccount& account, const TCustodyRequest& request,
                                       const TCustodySettings& settings);

// The whole document. `bHasAssets` tells whether the account's position holds any asset; `now` is the server's time.
std::string BuildCustodiaBovBmfVosk(const TKrovanBrokerInfoReturnRec& info, const std::string& strTitular,
                                    const TCustodyRequest& request, const TCustodySettings& settings, bool bHasAssets,
                                    const std::vector<TCustodyRow>& rows, TDateTime now);

}  // namespace velmar
