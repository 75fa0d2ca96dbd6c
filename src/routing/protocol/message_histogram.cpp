#include "routing/protocol/message_histogram.h"

#include <algorithm>
#include <iterator>

#include "platform/clock.h"
#include "platform/number_text.h"
#include "routing/protocol/krovan_inner_types.h"
#include "routing/subprotocols/subprotocol_inner_types.h"

namespace velmar {
namespace {

// The broker messages that the report names; the others go by their number.
using enum TKrovanBrokerMessage;
constexpr TKrovanBrokerMessage KrovanBrokerMessageNames[] = {MsgKrovanLoginResultSignal,
                                                             MsgKrovanAccountInfoSignal,
                                                             MsgKrovanMessageResultSignal,
                                                             MsgKrovanOrder,
                                                             MsgKrovanOrderEventList,
                                                             MsgKrovanOrderTradeList,
                                                             MsgKrovanOrderChecksumResult,
                                                             MsgKrovanBrokerInfo,
                                                             MsgKrovanChangePasswordResult,
                                                             MsgKrovanResult,
                                                             MsgKrovanSubAccountInfoSignal,
                                                             MsgKrovanSubAccountPlanSignal,
                                                             MsgKrovanTradeChecksumResult,
                                                             MsgKrovanRiskAccount,
                                                             MsgKrovanRiskPrefix,
                                                             MsgKrovanRiskGroup,
                                                             MsgKrovanRiskHistoryResult,
                                                             MsgKrovanSubAccountBrokerageResult,
                                                             MsgKrovanSubAccountBrokeragePrefixResult,
                                                             MsgKrovanSubAccountGroupSignal,
                                                             MsgKrovanSubAccountPropSignal,
                                                             MsgKrovanOpenPosition,
                                                             MsgKrovanResultPosition,
                                                             MsgKrovanConfirmationRequest,
                                                             MsgKrovanHistoryOperation,
                                                             MsgKrovanUpdateOperation,
                                                             MsgKrovanOCOStrategy,
                                                             MsgKrovanSubAccountPrefix,
                                                             MsgKrovanUpdateInfoRisk,
                                                             MsgKrovanActiveOCOStrategyReturnDeprecated,
                                                             MsgKrovanOCOStrategyOrder,
                                                             MsgKrovanOCOStrategyReturn,
                                                             MsgKrovanOCOPositionReturn,
                                                             MsgKrovanSubAccountLosses,
                                                             MsgKrovanBrokerPermission,
                                                             MsgKrovanRealTimeBalance,
                                                             RealTimeOperationHistoryChanged,
                                                             MsgKrovanUpdateRiskLimits,
                                                             MsgKrovanSubAccountAssetClass,
                                                             MsgKrovanSubAccountPnlBlock,
                                                             MsgKrovanSubAccountAssetRisk,
                                                             CryptoSimAccountResetReturn,
                                                             MsgKrovanSubAccountCriptoBrokerageResult,
                                                             MsgCryptoSimPositionModeResult,
                                                             MsgCryptoSimConfigResult,
                                                             MsgKrovanTotalTraded,
                                                             MsgKrovanOperadorInfo,
                                                             MsgKrovanVelmarRiskInnerSummary,
                                                             MsgKrovanVelmarRiskInnerInfo,
                                                             MsgKrovanSubAccountAssetList,
                                                             MsgKrovanAllActiveStrategies,
                                                             MsgKrovanRealTimeMargin,
                                                             MsgKrovanNewTradeHistoryList,
                                                             MsgKrovanAccountInfoList,
                                                             MsgKrovanQuoteResponse,
                                                             MsgKrovanEasyToBorrowAssets,
                                                             MsgKrovanRiskZeroingMonitor};

// The back-office messages that the report names; the others go by their number.
constexpr TKrovanBackOfficeMessage BackOfficeMessageNames[] = {
    TKrovanBackOfficeMessage::MsgBackOfficeErrorMessageResult,
    TKrovanBackOfficeMessage::MsgBackOfficePositionList,
    TKrovanBackOfficeMessage::MsgBackOfficeInfo,
    TKrovanBackOfficeMessage::MsgBackOfficeNotasListResult,
    TKrovanBackOfficeMessage::MsgBackOfficeNotasBMFResult,
    TKrovanBackOfficeMessage::MsgBackOfficeNotasBovespaResult,
    TKrovanBackOfficeMessage::MsgBackOfficeExtratoCCResult,
    TKrovanBackOfficeMessage::MsgBackOfficeBalanceResult,
    TKrovanBackOfficeMessage::MsgBackOfficeProventosResult,
    TKrovanBackOfficeMessage::MsgBackOfficeCorretagemResult,
    TKrovanBackOfficeMessage::MsgBackOfficeAccountInfoResult,
    TKrovanBackOfficeMessage::MsgBackOfficeTitulosTesouro,
    TKrovanBackOfficeMessage::MsgBackOfficeRLPConfirmationRequest,
    TKrovanBackOfficeMessage::MsgBackOfficeAccountLeverageResult,
    TKrovanBackOfficeMessage::MsgBackOfficeAccountExposureResult,
    TKrovanBackOfficeMessage::MsgBackOfficeTarnisExtrato,
    TKrovanBackOfficeMessage::MsgBackOfficePositionModeResult,
    TKrovanBackOfficeMessage::MsgBackOfficeAccountConfigResult,
    TKrovanBackOfficeMessage::MsgBackOfficeGenericPacketResult,
    TKrovanBackOfficeMessage::MsgBackOfficeBalanceHistoryResult,
    TKrovanBackOfficeMessage::MsgBackOfficeAccountInfoHistory};

std::string UnnamedMessage(int innerType) { return "(MsgID=" + std::to_string(innerType) + ")"; }

template <class E, std::size_t N>
std::string NameIn(const E (&names)[N], int innerType) {
  const auto found = std::ranges::find(names, innerType, [](E named) { return int{Ord(named)}; });
  return found != std::end(names) ? EnumName(*found) : UnnamedMessage(innerType);
}

}  // namespace

std::string KrovanBrokerMessageName(int innerType) { return NameIn(KrovanBrokerMessageNames, innerType); }
std::string BackOfficeMessageName(int innerType) { return NameIn(BackOfficeMessageNames, innerType); }

void TMessageHistogram::Add(std::size_t slot, std::int64_t nanoseconds, std::size_t bytes) {
  TEntry& entry = m_arEntries.at(slot);
  entry.nTime += nanoseconds;
  ++entry.nCount;
  entry.nBytes += static_cast<std::int64_t>(bytes);
}

std::string TMessageHistogram::Report(std::string_view title, std::size_t first, std::size_t end,
                                      std::string (*name)(int)) const {
  std::string lines;
  for (std::size_t slot = first; slot < end; ++slot) {
    const TEntry& entry = m_arEntries.at(slot);
    if (entry.nCount == 0) continue;
    const double micros = static_cast<double>(entry.nTime) / NanosPerMicro;
    lines +=
        "\r\n" + Format("%-35s : Total=%-10.0n (%-6d) Avg=%-5.0n Bytes=%-9d ", name(static_cast<int>(slot - first)),
                        micros, entry.nCount, micros / static_cast<double>(entry.nCount), entry.nBytes);
  }
  return lines.empty() ? lines : "\r\n" + std::string(title) + lines;
}

}  // namespace velmar
