#include "routing/protocol/message_histogram.h"

#include <algorithm>
#include <span>

#include "platform/clock.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

struct TMessageName {
  int nInnerType;
  std::string_view strName;
};

constexpr TMessageName KrovanBrokerMessageNames[] = {{0, "MsgKrovanLoginResultSignal"},
                                                     {1, "MsgKrovanAccountInfoSignal"},
                                                     {2, "MsgKrovanMessageResultSignal"},
                                                     {3, "MsgKrovanOrder"},
                                                     {4, "MsgKrovanOrderEventList"},
                                                     {5, "MsgKrovanOrderTradeList"},
                                                     {6, "MsgKrovanOrderChecksumResult"},
                                                     {7, "MsgKrovanBrokerInfo"},
                                                     {8, "MsgKrovanChangePasswordResult"},
                                                     {10, "MsgKrovanResult"},
                                                     {11, "MsgKrovanSubAccountInfoSignal"},
                                                     {12, "MsgKrovanSubAccountPlanSignal"},
                                                     {14, "MsgKrovanTradeChecksumResult"},
                                                     {15, "MsgKrovanRiskAccount"},
                                                     {16, "MsgKrovanRiskPrefix"},
                                                     {17, "MsgKrovanRiskGroup"},
                                                     {18, "MsgKrovanRiskHistoryResult"},
                                                     {19, "MsgKrovanSubAccountBrokerageResult"},
                                                     {20, "MsgKrovanSubAccountBrokeragePrefixResult"},
                                                     {21, "MsgKrovanSubAccountGroupSignal"},
                                                     {22, "MsgKrovanSubAccountPropSignal"},
                                                     {24, "MsgKrovanOpenPosition"},
                                                     {25, "MsgKrovanResultPosition"},
                                                     {26, "MsgKrovanConfirmationRequest"},
                                                     {27, "MsgKrovanHistoryOperation"},
                                                     {28, "MsgKrovanUpdateOperation"},
                                                     {29, "MsgKrovanOCOStrategy"},
                                                     {31, "MsgKrovanSubAccountPrefix"},
                                                     {32, "MsgKrovanUpdateInfoRisk"},
                                                     {37, "MsgKrovanActiveOCOStrategyReturnDeprecated"},
                                                     {38, "MsgKrovanOCOStrategyOrder"},
                                                     {39, "MsgKrovanOCOStrategyReturn"},
                                                     {40, "MsgKrovanOCOPositionReturn"},
                                                     {45, "MsgKrovanSubAccountLosses"},
                                                     {46, "MsgKrovanBrokerPermission"},
                                                     {47, "MsgKrovanRealTimeBalance"},
                                                     {48, "RealTimeOperationHistoryChanged"},
                                                     {50, "MsgKrovanUpdateRiskLimits"},
                                                     {51, "MsgKrovanSubAccountAssetClass"},
                                                     {52, "MsgKrovanSubAccountPnlBlock"},
                                                     {53, "MsgKrovanSubAccountAssetRisk"},
                                                     {54, "CryptoSimAccountResetReturn"},
                                                     {55, "MsgKrovanSubAccountCriptoBrokerageResult"},
                                                     {56, "MsgCryptoSimPositionModeResult"},
                                                     {57, "MsgCryptoSimConfigResult"},
                                                     {58, "MsgKrovanTotalTraded"},
                                                     {59, "MsgKrovanOperadorInfo"},
                                                     {61, "MsgKrovanVelmarRiskInnerSummary"},
                                                     {62, "MsgKrovanVelmarRiskInnerInfo"},
                                                     {63, "MsgKrovanSubAccountAssetList"},
                                                     {64, "MsgKrovanAllActiveStrategies"},
                                                     {65, "MsgKrovanRealTimeMargin"},
                                                     {68, "MsgKrovanNewTradeHistoryList"},
                                                     {69, "MsgKrovanAccountInfoList"},
                                                     {70, "MsgKrovanQuoteResponse"},
                                                     {71, "MsgKrovanEasyToBorrowAssets"},
                                                     {84, "MsgKrovanRiskZeroingMonitor"}};

constexpr TMessageName BackOfficeMessageNames[] = {{2, "MsgBackOfficeErrorMessageResult"},
                                                   {100, "MsgBackOfficePositionList"},
                                                   {101, "MsgBackOfficeInfo"},
                                                   {102, "MsgBackOfficeNotasListResult"},
                                                   {103, "MsgBackOfficeNotasBMFResult"},
                                                   {104, "MsgBackOfficeNotasBovespaResult"},
                                                   {105, "MsgBackOfficeExtratoCCResult"},
                                                   {106, "MsgBackOfficeBalanceResult"},
                                                   {107, "MsgBackOfficeProventosResult"},
                                                   {108, "MsgBackOfficeCorretagemResult"},
                                                   {109, "MsgBackOfficeAccountInfoResult"},
                                                   {110, "MsgBackOfficeTitulosTesouro"},
                                                   {114, "MsgBackOfficeRLPConfirmationRequest"},
                                                   {122, "MsgBackOfficeAccountLeverageResult"},
                                                   {124, "MsgBackOfficeAccountExposureResult"},
                                                   {125, "MsgBackOfficeTarnisExtrato"},
                                                   {126, "MsgBackOfficePositionModeResult"},
                                                   {127, "MsgBackOfficeAccountConfigResult"},
                                                   {128, "MsgBackOfficeGenericPacketResult"},
                                                   {131, "MsgBackOfficeBalanceHistoryResult"},
                                                   {134, "MsgBackOfficeAccountInfoHistory"}};

std::string NameIn(std::span<const TMessageName> names, int innerType) {
  const auto found = std::ranges::find(names, innerType, &TMessageName::nInnerType);
  return found != names.end() ? std::string(found->strName) : "(MsgID=" + std::to_string(innerType) + ")";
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
