/*
 * Writes the default settings out as labelled text, one label and value after another. The
 * participative and the spread text both start from the same builder, which CommonText fills with
 * the account, time and method fields, and then append the fields of their own block. Neither
 * looks at tctType, so the caller has to pick the method that fits the kind of task. The pop-up
 * settings build their text separately but use the same separator. Nothing here changes the
 * settings.
 */
#include "model/routing/algo_settings.h"

#include "model/routing/record_text.h"

namespace velmar {
namespace {

// Line feed first, then carriage return, the reverse of the Windows line ending, so code that
// splits this text must look for this order.
constexpr std::string_view c_strPairSeparator = "\n\r";

// Sets the separator before the first field; the two callers rely on that and don't set it
// themselves. A field added here shows up in both texts, ahead of their own fields.
TRecordText CommonText(const TAlgoDefaultConfig& config) {
  TRecordText text;
  text.SeparatedBy(c_strPairSeparator)
      .Add("UseDefaultAcc=", config.bUseDefaultAcc)
      .Add("BrokerID=", config.nBrokerID)
      .Add("AccountID=", config.strAccountID)
      .Add("Feed=", Ord(config.ftFeed))
      .Add("Begin=", DateTimeToStr(config.dtBegin))
      .Add("End=", DateTimeToStr(config.dtEnd))
      .Add("Method=", config.emMethod)
      .Add("UseDefaultStrategy=", config.bUseDefaultStrategy)
      .Add("CustomDate=", config.bCustomDate);
  // Handed back without Take, so that the caller can go on adding fields and finish the text
  // itself.
  return text;
}

}  // namespace

// Strategy, style and interventions mode go through their name functions, while LimitPriceCalc
// shows the bare code. Filter values are written whether or not their switch is on: Superior
// appears even when FilterSuperior is false.
std::string TAlgoDefaultConfig::ParticipativaToString() const {
  const TParticipativaDefaults& part = Participativa;
  return CommonText(*this)
      .Add("Strategy=", ParticipativaTypeToString(part.psStrategy))
      .Add("ExecutionStyle=", ExecutionStyleToString(part.aesStyle))
      .Add("MarketShare=", part.dMarketShare)
      .Add("FilterSuperior=", part.bFilterSuperior)
      .Add("Superior=", part.dSuperior)
      .Add("FilterDirect=", part.bFilterDirect)
      .Add("FilterAuction=", part.bFilterAuction)
      .Add("FilterOwn=", part.bFilterOwn)
      .Add("FilterInterrupted=", part.bFilterInterrupted)
      .Add("ForcePosition=", part.bForcePosition)
      .Add("FilterTermos=", part.bFilterTermos)
      .Add("FilterBeyondLimit=", part.bFilterBeyondLimit)
      .Add("OldVolume=", part.nOldVolume)
      .Add("MaxSpread=", part.nMaxSpread)
      .Add("ForcePositionTime=", part.nForcePosition)
      .Add("Random=", part.bRandom)
      .Add("KeepPosition=", part.bKeepPosition)
      .Add("PartiMultiOrders=", part.bPartiMultiOrders)
      .Add("LimitPriceCalc=", part.lpcLimitPrice)
      .Add("PercPrice=", part.dPercPrice)
      .Add("InterventionsCalc=", InterventionsModeToString(part.icInterventions))
      .Add("FixedIntervention=", part.nFixedIntervention)
      .Add("Aggressiveness=", part.dAggressiveness)
      .Add("HedgeFinPerc=", part.dHedgeFin)
      .Add("IcebergB3=", part.bIcebergB3)
      .Take();
}

// Labels don't always match the field names: OnlyDI and OnlyEDS show bRunDI and bRunEDS, whereas
// IsDI shows the separate flag bIsDI.
std::string TAlgoDefaultConfig::SpreadToString() const {
  return CommonText(*this)
      .Add("Strategy=", SpreadTargetToString(Spread.ssStrategy))
      .Add("IsDI=", Spread.bIsDI)
      .Add("Lotes=", Spread.nLotes)
      .Add("AutoFix=", Spread.bAutoFix)
      .Add("CorrectionTimer=", Spread.nCorrectionTimer)
      .Add("CorrectionRoutine=", CorrectionRoutineToString(Spread.crRoutine))
      .Add("ChangeLote=", Spread.bChangeLote)
      .Add("OnlyDI=", Spread.bRunDI)
      .Add("OnlyEDS=", Spread.bRunEDS)
      .Add("BestOffer=", Spread.bBestOffer)
      .Add("PescaPriority=", FishingPriorityToString(Spread.ppPescaPriority))
      .Add("ExecProportion=", Spread.dExecProportion)
      .Add("SpreadMultiOrders=", Spread.bSpreadMultiOrders)
      .Add("TrimFat=", Spread.bTrimFat)
      .Add("ChaseTarget=", Spread.bChaseTarget)
      .Add("MaxOrderCalc=", MaxOrderConfigToString(Spread.mocMaxOrder))
      .Add("MaxOrder=", Spread.dMaxOrder)
      .Add("FishingRule=", FishingRuleToString(Spread.frRule))
      .Add("AutoComplete=", Spread.bAutoComplete)
      .Add("Margin=", Spread.nMargin)
      .Take();
}

// The sound's file name is written even when bSoundOn is false.
std::string TInBrokerPopupConfig::ToString() const {
  return TRecordText()
      .SeparatedBy(c_strPairSeparator)
      .Add("AutoAccept=", bAutoAccept)
      .Add("Change=", bChange)
      .Add("ShowPopUp=", bShowPopUp)
      .Add("SoundOn=", bSoundOn)
      .Add("Sound=", strSound)
      .Take();
}

}  // namespace velmar
