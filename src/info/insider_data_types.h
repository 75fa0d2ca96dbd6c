// Insider-trading data of the Lirael data service: declared moves and holdings of a company's insiders, rankings,
// screenings and the alarms that the server keeps for the user, with their comparisons and texts. Plain values; the
// texts that read the translator belong to any thread once it exists.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "model/market/asset_identifier.h"
#include "platform/date_time.h"

namespace velmar {

VELMAR_ENUM(TInsiderInformationDataType, std::uint8_t, idtMove, idtBalance);
VELMAR_ENUM(TInsiderInformationGroupType, std::uint8_t, igtControlador, igtConselhoAdmin, igtDiretoria, igtTesouraria,
            igtOrgaosTec, igtOutros, igtTodos, igtConselhoFiscal);
VELMAR_ENUM(TInsiderInformationOpType, std::uint8_t, iotBuy, iotSell, iotOthers, iotAll);
VELMAR_ENUM(TInsiderAlarmType, std::uint8_t, atAny, atAtivo, atIndice, atBolsa);
VELMAR_ENUM(TInsiderActionAlarm, std::uint8_t, iaCreate, iaEdit, iaDelete);
VELMAR_ENUM(TInsiderResultType, std::uint8_t, rtError, rtSuccess);

struct TSubsInsiderInformation {
  std::int64_t nInsiderID = 0;  // the caller's; not on the wire
  bool bSubscribe = false;
  bool bChangeDate = false;
  TAssetIdentifier AssetID;
  TInsiderInformationDataType idtType{};
};

struct TInsiderInformationRequest {
  std::int64_t nInsiderID = 0;
  TAssetIdentifier AssetID;
  TInsiderInformationDataType idtType{};
  TDateTime dtBegin = 0;
  TDateTime dtEnd = 0;
};

struct TInsiderRankingRequest {
  std::int64_t nInsiderID = 0;
  std::uint8_t nBolsa = 0;
  std::uint8_t nCountryID = 0;
  TDateTime dtBegin = 0;
  TDateTime dtEnd = 0;
};

struct TInsiderInformationDataBalance {
  std::string strPlayer;
  std::string strMobValue;
  std::string strCaract;
  std::int64_t nQtd = 0;
};

struct TInsiderInformationDataMove {
  std::int32_t nDay = 0;
  std::string strInterm;
  std::int32_t nAgent = 0;
  std::string strOperat;
  TInsiderInformationOpType iotOperat{};
  double dPrice = 0;
  double dVol = 0;
  double dFreeFloat = 0;
  double dCapital = 0;
  TInsiderInformationDataBalance idBalanceMove;
};

// One insider at one date.
struct TInsiderInformationData {
  TDateTime dtDate = 0;
  TInsiderInformationGroupType igtGroup{};
  std::string strName;
  std::string strCpfCnpj;
  std::string strQualif;
  std::vector<TInsiderInformationDataMove> lstMove;
  std::vector<TInsiderInformationDataBalance> lstBalanceInitial;
  std::vector<TInsiderInformationDataBalance> lstBalanceFinal;
};

struct TInsiderInformationResponse {
  std::int64_t nInsiderID = 0;
  TAssetIdentifier AssetID;
  std::int32_t nBolsaID = 0;
  bool bChangeDate = false;
  TInsiderInformationDataType idtType{};
  std::vector<TInsiderInformationData> lstData;
};

struct TInsiderFilterRequest {
  TInsiderInformationGroupType gtPlayer{};
  double dVolume = 0;
  double dQtdPct = 0;
};

struct TInsiderRankingData {
  std::string strTicker;
  double sVolume = 0;
  double sPercentage = 0;
  std::vector<TInsiderFilterRequest> lstData;
};

struct TInsiderRankingResponse {
  std::int32_t nInsiderID = 0;
  std::int32_t nBolsaID = 0;
  std::int32_t nCountryID = 0;
  TDateTime dtBegin = 0;
  TDateTime dtEnd = 0;
  std::vector<TInsiderRankingData> lstData;
};

struct TInsiderScreeningData {
  std::string strTicker;
  std::uint8_t nBolsa = 0;
  TDateTime dtDate = 0;
  TInsiderInformationGroupType gtGroup{};
  std::string strName;
  std::string strCPFCNPJ;
  std::string strQualif;
  std::string strValueMob;
  std::string strFeature;
  std::string strInter;
  std::int32_t nAgent = 0;
  std::string strOperation;
  TInsiderInformationOpType opType{};
  std::int64_t nQtd = 0;
  double dPrice = 0;
  double dVolume = 0;
  double dFreeFloat = 0;
  double dCapital = 0;
  double dMarketValue = 0;
};

// A screening request, and its result once the data has come.
struct TInsiderServerScreening {
  TInsiderInformationOpType opType = TInsiderInformationOpType::iotAll;
  TInsiderAlarmType atType = TInsiderAlarmType::atAny;
  std::string strDescription;
  std::int32_t nStartIndex = 0;
  std::int32_t nItemCount = 100;
  std::int32_t nTotalCount = 0;
  TDateTime dtBegin = 0;
  TDateTime dtEnd = 0;
  std::optional<std::map<TInsiderInformationGroupType, TInsiderFilterRequest>> dctFilters;
  std::optional<std::vector<TInsiderScreeningData>> lstData;
};

// An alarm request, and an alarm of a summary.
struct TInsiderServerAlarm {
  TInsiderActionAlarm iaAction{};
  std::int64_t nAlarmID = 0;
  TInsiderInformationOpType opType{};
  TInsiderAlarmType atType{};
  std::string strDescription;
  std::string strSound;
  std::int32_t nColor = 0;
  std::vector<TInsiderFilterRequest> lstData;
  std::string strFilterName;
  TDateTime dtDate = 0;
};

struct TInsiderAlarmResponse {
  std::int64_t nAlarmID = 0;
  TInsiderResultType rtResult{};
  std::string strResult;
  TInsiderServerAlarm saRequest;
};

struct TInsiderAlarmTrigger {
  std::int64_t nAlarmID = 0;
  std::string strMessage;
  TDateTime dtDate = 0;
};

struct TInsiderServerSummary {
  TDateTime dtLastUpdate = 0;
  bool bFull = false;
  std::int32_t nChecksum = 0;
  std::vector<TInsiderServerAlarm> lstData;
};

// Whether a new request asks what a pending one already asks. The insider ids are not compared, and dates count to
// the nearest millisecond.
bool SameSubsInsiderInformation(const TSubsInsiderInformation& a, const TSubsInsiderInformation& b);
bool SameInsiderInformationRequest(const TInsiderInformationRequest& a, const TInsiderInformationRequest& b);
bool SameInsiderRankingRequest(const TInsiderRankingRequest& a, const TInsiderRankingRequest& b);

// "Move", "Balance", else empty.
std::string InsiderDataTypeToString(TInsiderInformationDataType type);
// Translated; empty for a value without a name.
std::string InsiderOpTypeToString(TInsiderInformationOpType type);
std::string InsiderGroupTypeToString(TInsiderInformationGroupType group);
// Their names, or the number.
std::string InsiderAlarmTypeToString(TInsiderAlarmType type);
std::string InsiderAlarmActionToString(TInsiderActionAlarm action);
// 0 to 4, 6 and 7 are groups of their own; every other value is igtOutros.
TInsiderInformationGroupType ToInsiderGroupType(std::uint8_t value);

// Every field but the data, which the copy lacks.
TInsiderServerScreening CopyInsiderServerScreening(const TInsiderServerScreening& source);

// The field texts of the requests, as their log lines show them.
std::string SubsInsiderInformationToText(const TSubsInsiderInformation& data);
std::string InsiderInformationRequestToText(const TInsiderInformationRequest& data);
std::string InsiderRankingRequestToText(const TInsiderRankingRequest& data);
std::string InsiderServerAlarmToText(const TInsiderServerAlarm& data);
std::string InsiderServerSummaryToText(const TInsiderServerSummary& data);
std::string InsiderServerScreeningToText(const TInsiderServerScreening& data);

}  // namespace velmar
