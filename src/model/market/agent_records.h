// Agents, the brokers that act in trades: their names, their trades and their totals. Plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/market/serie_items.h"

namespace velmar {

VELMAR_ENUM(TTradeTypeFilter, std::uint8_t, tfNone, tfBuyAgent, tfSellAgent);

// The execution algorithm that an agent's flow looks like, and how that flow is changing.
VELMAR_ENUM(TAlgoType, std::uint8_t, altNone, altTWAP, altPOV, altVWAP, altBigPlayer);
VELMAR_ENUM(TAlgoState, std::uint8_t, alsNone, alsStable, alsIncrease, alsDecrease, alsDisabled, alsReenabled);

// The agent's ID has 32 bits, while the entries of lstBroker are single bytes and hold 0 to 255.
struct AgentRec {
  std::int32_t nAgentID = 0;
  std::string strShortName;
  std::string strName;
  bool bActive = false;
  std::vector<std::uint8_t> lstBroker;
};

// "1,2,3"
std::string ByteListToStr(TByteSpan values);

// One agent's totals in one asset. Agr is as aggressor, Pas passive, Act active, and Saldo the balance.
struct AgentAssetRec {
  // Starts at -1, so a record not yet filled differs from one for agent 0. The other agent records
  // here start at 0.
  std::int32_t nAgentID = -1;
  std::string strAgent;
  std::int64_t nQtd = 0;
  std::int64_t nBuyQtd = 0;
  std::int64_t nSellQtd = 0;
  std::int64_t nAgrBuyQtd = 0;
  std::int64_t nAgrSellQtd = 0;
  std::int64_t nPasBuyQtd = 0;
  std::int64_t nPasSellQtd = 0;
  // AgentAssetRecToStr leaves these two out.
  std::int64_t nActBuyQtd = 0;
  std::int64_t nActSellQtd = 0;
  // Volumes are doubles and can pick up rounding when summed; the 64-bit quantities stay exact.
  double curVol = 0;
  double curBuyVol = 0;
  double curSellVol = 0;
  double curAgrBuyVol = 0;
  double curAgrSellVol = 0;
  double curPasBuyVol = 0;
  double curPasSellVol = 0;
  std::int64_t nSaldoQtd = 0;
  std::int64_t nPreviousSaldoQtd = 0;
  std::int64_t nAuctionTrades = 0;
  double curAverageDefault = 0;
  double curAverageVolQtd = 0;
  double curAverageVWAP = 0;
  double curLPBruto = 0;
};

// One line for each field.
std::string AgentAssetRecToStr(const AgentAssetRec& agent);

// One point of an agent's timeline. Every number starts at zero, so a new point can be added to
// straight away.
struct TAgentTimeLineRec {
  TDateTime dtDate = 0;
  std::int64_t nQtdAcum = 0;
  std::int64_t nNetAgressionAcum = 0;
  std::int64_t nNetPassiveAcum = 0;
  double curBuyVolAcum = 0;
  double curSellVolAcum = 0;
  double sAvgPrice = 0;
  std::int64_t nQtdTotal = 0;
  double curVolTotal = 0;
  std::int64_t nQtd = 0;
  std::int64_t nQtdAgression = 0;
  std::int64_t nQtdPassive = 0;
  double curBuyVol = 0;
  double curSellVol = 0;
  std::int64_t nAgrBuyQtd = 0;
  std::int64_t nAgrSellQtd = 0;
  std::int64_t nPasBuyQtd = 0;
  std::int64_t nPasSellQtd = 0;
  std::int64_t nActBuyQtd = 0;
  std::int64_t nActSellQtd = 0;
};

// The agent is named once here, as the points in lstTimeLine carry no agent of their own.
struct AgentAssetTimelineRec {
  std::int32_t nAgentID = 0;
  std::string strAgent;
  std::vector<TAgentTimeLineRec> lstTimeLine;
  std::int64_t nNetQtd = 0;
};

// Holds both sides of the trade, so a reader compares its agent with nBuyAgent and nSellAgent to
// learn which side it took.
struct TPlayerTrade {
  TAssetIdentifier AssetID;
  TQuoteIdentifier qidQuoteID;
  double dPrice = 0;
  std::int64_t nQtd = 0;
  double sVol = 0;
  std::int32_t nBuyAgent = 0;
  std::int32_t nSellAgent = 0;
  // The braces give a new trade the enumerator with value 0 instead of an indeterminate one.
  TTradeType TradeType{};
};

struct TPlayerSerieIdentifier {
  std::int32_t nAgent = 0;
  std::uint8_t nBolsa = 0;

  std::string ToString() const;
  // Orders by agent first and exchange second, so in a sorted container all the exchanges of one
  // agent stand together.
  auto operator<=>(const TPlayerSerieIdentifier&) const = default;
};

// Points to a trade by asset, agent and quote ID. It carries no price or quantity, so undoing the
// trade's effect takes the TPlayerTrade itself.
struct TPlayerTradeCancel {
  TAssetIdentifier AssetID;
  std::int32_t nAgent = 0;
  TQuoteIdentifier qidQuoteID;
};

// Agent and exchange are the same pair that forms a TPlayerSerieIdentifier, with the trades beside
// them.
struct PlayerHistory {
  std::int32_t nAgent = 0;
  std::uint8_t nBolsa = 0;
  std::vector<TPlayerTrade> lstTrades;
};

}  // namespace velmar
