// The user's defaults for new tasks and for the pop-ups of care orders. Plain values, kept by the algorithm settings.
#pragma once

#include <cstdint>
#include <string>

#include "model/routing/algo_task.h"
#include "platform/date_time.h"

namespace velmar {

struct TParticipativaDefaults {
  TParticipativaStrategy psStrategy{};
  TExecutionStyle aesStyle{};
  double dMarketShare = 0;
  bool bFilterSuperior = false;  // leave out trades above dSuperior
  double dSuperior = 0;
  bool bFilterDirect = false;
  bool bFilterAuction = false;
  bool bFilterOwn = false;
  bool bFilterInterrupted = false;
  bool bForcePosition = false;
  bool bFilterTermos = false;
  bool bFilterBeyondLimit = false;
  std::int32_t nOldVolume = 0;
  std::int32_t nMaxSpread = 0;
  std::int32_t nForcePosition = 0;  // the time before the position is forced
  bool bRandom = false;
  bool bKeepPosition = false;
  bool bPartiMultiOrders = false;
  std::uint8_t lpcLimitPrice = 0;  // the code of the limit-price rule
  double dPercPrice = 0;
  TInterventionsMode icInterventions{};
  std::int32_t nFixedIntervention = 0;
  double dAggressiveness = 0;
  double dHedgeFin = 0;  // percent
  bool bAutoRedist = false;
  bool bIcebergB3 = false;
  TMidPriceType mptPriceType{};
};

struct TSpreadDefaults {
  TSpreadStrategyType ssStrategy{};
  bool bIsDI = false;  // an interest-rate spread
  std::int32_t nLotes = 0;
  bool bAutoFix = false;
  std::int32_t nCorrectionTimer = 0;
  TCorrectionRoutine crRoutine{};
  bool bChangeLote = false;
  bool bRunEDS = false;
  bool bRunDI = false;
  bool bSpreadMultiOrders = false;
  bool bTrimFat = false;
  bool bChaseTarget = false;
  TMaxOrderConfig mocMaxOrder{};
  double dMaxOrder = 0;
  TFishingRule frRule{};
  bool bAutoComplete = false;
  std::int32_t nMargin = 0;
  bool bBestOffer = false;
  TFishingPriority ppPescaPriority{};
  double dExecProportion = 0;
};

struct TAlgoDefaultConfig {
  bool bUseDefaultAcc = false;
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  TFeedType ftFeed = TFeedType::ftDefault;
  TDateTime dtBegin = 0;  // time of day, like the end
  TDateTime dtEnd = 0;
  std::uint8_t emMethod = 0;  // the code of the execution method
  bool bUseDefaultStrategy = false;
  bool bCustomDate = false;
  TTaskConfigType tctType{};

  // tctType says which of these applies. They are kept apart because a stored setting can change it.
  TParticipativaDefaults Participativa;  // also for tctOportunista
  TSpreadDefaults Spread;
  TBrisanParameters Custom;

  std::string ParticipativaToString() const;
  std::string SpreadToString() const;
};

// The reaction to one kind of care-order event.
struct TInBrokerPopupConfig {
  bool bAutoAccept = false;
  bool bUpdate = false;
  bool bChange = false;
  bool bShowPopUp = false;
  bool bSoundOn = false;
  std::string strSound;  // file name

  std::string ToString() const;
};

}  // namespace velmar
