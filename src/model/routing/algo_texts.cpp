/*
 * Gathers translated texts for algorithmic orders into maps that can be searched by key. Constant
 * lists name the keys wanted from each translation table; a loader walks its lists, Fetch asks
 * Translate for each key and stores the text, and Text later looks it up. A loader fills a new
 * object of its own, so the three vocabularies share no entries, and the same key may carry a
 * different text in each. The table name is used for fetching and then dropped, so within one
 * vocabulary a key has to be unique across tables. AlgoCaption goes around the maps and asks
 * Translate directly.
 */
#include "model/routing/algo_texts.h"

#include "core/translator.h"

namespace velmar {
namespace {

// Shared by AlgoCaption and LoadCaptions, so that a caption asked for singly and the same caption
// in a loaded vocabulary come from one table.
constexpr std::string_view c_strCaptionTable = "AlgoritmosDataTypesU";

// clang-format off
constexpr std::string_view c_arCaptionKeys[] = {
    "tr_Basket", "BasketHint", "tr_VWAP", "VWAPHint", "tr_TWAP", "TWAPHint", "tr_POV", "POVHint", "tr_ScaleIn",
    "ScaleInHint", "Iceberg", "BestGhost", "VWAPCross", "TWAPCross", "POVCross", "SniperCross", "tr_VWAPCrossShort",
    "tr_TWAPCrossShort", "tr_POVCrossShort", "tr_SniperCrossShort", "tr_psSniper", "psSniperHint", "tr_psBestExec",
    "psBestExecHint", "tr_psAuctionHint", "psSwitch", "psSwitchHint", "OpeningAuction", "Auction", "ClosingAuction",
    "FixedPrice", "BestOffer", "aesSniper", "SameSide", "Last", "BestOfferSniper", "StopLoss", "Pegged", "MarketPrice",
    "Unknown", "tr_PriceDiff", "tr_Diff", "PriceDiffHint", "tr_FinancialDiff", "FinancialDiffHint", "tr_Financial",
    "FinancialHint", "tr_Ratio", "RatioHint", "tr_Volatility", "VolatilityHint", "tr_Skew", "SkewHint", "tr_FRA",
    "FRAHint", "tr_Duration", "DurationHint", "tr_FlyFRA", "FlyFRAHint", "tr_Fly", "FlyHint", "tr_CondorFRA",
    "CondorFRAHint", "tr_CondorPontos", "CondorPontosHint", "Inclination", "InclinationDuration", "RollArbitrage",
    "RollArbitrageShort", "RollArbitrageHint", "tr_Strike", "StrikeHint", "RatioCasadoDolar", "tr_FRA-FRC",
    "FRAFRCHint", "CashCarry", "tr_bftSide", "tr_bftQtd", "tr_bftMaxFloor", "TBSavedTask.Hint", "tr_TitleTextCopy",
    "Sent", "Waiting", "Working", "Done", "PartiallyDone", "Inactive", "Rejected", "Canceled", "PartiallyCanceled",
    "Paused", "Created", "NotSent", "Rejecting", "Encilhado", "WaitingAuction", "ReplayDone", "WaitingQuit", "DontFish",
    "SmallDontFish", "Freely", "SmallFreely", "Ghost", "Escondido", "First", "Second", "Third", "Fourth", "Fifth",
    "crAsMarket", "crBestOffer", "crSameSide", "crConsiderMargin", "crUnknown", "tetCreate", "tetMod", "tetReject",
    "tetTrade", "tetStateChange", "tetEncilhado", "tetCorrecao", "tetUnknown", "tsUnknown", "tsParticipativaForm",
    "tsSpreadForm", "tsLongShortForm", "tsOptionsExecutionForm", "tsCSVImportForm", "tsOportunistaForm",
    "tsBloombergForm", "tsInterceptedOrder", "asFishing", "asFixing", "SavingTitle", "SavingBody", "RewriteTitle",
    "RewriteBody", "RewriteConfirmBody", "DeleteConfirmBody", "DeleteConfirmTitle", "RenamingBody", "RenamingTitle",
    "RenamingError", "tr_TitleInvalidChar", "tr_InvalidChar", "tr_TryAgain", "tr_htFinProp", "tr_htFixedQtd",
    "tr_htUnknown", "tr_MidPriceBuy", "tr_MidPriceSell", "tr_MidPriceSplit", "tr_MidPriceAsk", "tr_MidPriceBid",
    "tr_InvalidMarketExec", "tr_fptAlways", "tr_fpt5sec", "tr_fpt10sec", "tr_fptRandom", "tr_fpt1sec", "tr_hrtNone",
    "tr_hrtABDiv", "tr_hrtBADiv", "tr_hrtABSub", "tr_hrtBASub", "tr_hrtUnknown", "tr_Custom", "tr_Condicional",
    "tr_Participativa", "tr_Oportunista", "tr_Spread", "tr_SpreadDI", "tr_SpreadOpt", "tr_Direct",
    "tr_OlderVersionSuport", "tr_NewrVersionSuport", "tr_Error", "tr_UponExecution", "tr_Desconsider",
    "tr_Waiting_Short", "WorkingShort", "tr_PartiallyDone_Short", "tr_PartiallyCanceled_Short",
    "tr_WaitingAuction_Short", "tr_AntiGaming", "tr_ReplayDone_Short", "tr_WaitingQuit_Short", "tr_MaxPart",
    "tr_MidPrice", "tr_AutoRedist", "tr_MarketExec", "tr_MarketExecHint", "tr_PriceWould", "tr_QtdWould",
    "tr_ApparentQtdWould", "tr_FinWould", "tr_Titular", "tr_Broker", "tr_Ticker", "tr_Type", "tr_Price", "tr_Validity",
    "tr_Stop", "tr_Total", "tr_ID", "tr_Strategy", "tr_Status", "tr_ClOrdId", "tr_MsgID", "tr_OCO", "tr_Wallet",
    "tr_Seller", "tr_AccSeller", "tr_BrokerSeller", "tr_DeskID", "tr_Memo", "tr_PriceLimit", "tr_ColumnPriceLimit",
    "tr_SniperPrice", "tr_ColumnSniperPrice", "tr_SmallApregoamento", "tr_ccdIgnore", "tr_ccdDistribute",
    "tr_ccdReceive", "tr_ccdAll", "tr_ccdUnknown", "tr_ccrSelic", "tr_ccrRolagem", "tr_ccrFixed", "tr_ccrInterpolation",
    "tr_ccrUnknown", "tr_NoConsider", "tr_ccsNone", "tr_ccsAccepted", "tr_ccsCanceled", "tr_ccsRejected", "tr_ccsDone",
    "tr_ccsPending", "tr_ccsPendingCancel", "tr_ccsPendingChange", "tr_ccsExecuting", "tr_cftAuto", "tr_cftManual",
    "tr_IcebergHint", "tr_InbrokerHint", "tr_CrossMidPrice", "tr_CrossMidPriceShort", "tr_CrossModeCaption",
    "tr_FinancialMode", "HeaderTitular", "tr_Disabled", "tr_Disabled2", "tr_Automatic", "tr_TunnelFloorMsg",
    "tr_TunnelCeilMsg", "tr_WouldPriceFull", "tr_ProjectedValue", "tr_DynamicLimitPrice", "tr_PriceHigherThanMarket",
    "tr_PriceLowerThanMarket", "tr_PriceHigherThanLimitPrice", "tr_PriceLowerThanLimitPrice", "tr_PriceHigherThan",
    "tr_PriceLowerThan", "tr_AreYouSure", "tr_DiffStop", "tr_SpreadGain", "tr_SpreadLoss", "tr_SpreadGainHint",
    "tr_SpreadLossHint", "tr_IcTotalOverMaxQtd", "tr_IcLivre", "tr_IcTotalByTime", "tr_IcHighestPossible",
    "tr_IcTotalOverInterv", "tr_OnlyDI", "tr_OnlyEDS", "tr_EDSandDI", "tr_BestOfferSpread", "tr_PescaPriority",
    "tr_Default", "tr_SpreadLowLiquidity", "tr_SpreadOptionsOnly", "TBDirect.Caption", "TBAuction.Caption",
    "TBOwn.Caption", "TBInterrupted.Caption", "TBOverLimit.Caption", "TBTermos.Caption",
    "ToString.FinancialDiffProportion", "ToString.Financial", "ToString.Ratio", "ToString.PriceDiff",
    "ToString.FinancialDiff"
};

// These live in the same map as the captions above, and only the exact spelling keeps them apart.
// After LoadCaptions, "tr_Ratio" and "ToString.Ratio" hold texts of the caption table while plain
// "Ratio" holds the one of the long-short form. Dropping a prefix in either list would make two
// keys fall together, and the table fetched last would win.
constexpr std::string_view c_arLongShortKeys[] = {
    "PriceDiff", "FinancialDiff", "Financial", "Ratio", "Pesc1", "Pesc2", "Pesc3"
};

// Lookup is by exact bytes, upper and lower case included. This list has "TwapHint" where the
// captions have "TWAPHint", so asking the hints for "TWAPHint" finds nothing. Other keys, such as
// "BasketHint" and "RatioHint", stand in both lists but are fetched from different tables, so
// which text a reader gets depends on the vocabulary it asks.
constexpr std::string_view c_arHintKeys[] = {
    "AccountHint", "SideHint", "AssetHint", "MultipleOrdersHint", "RandomHint", "ReservesIntervalHint",
    "SniperPriceHint", "PriceHint", "CurrentPriceHint", "EstimatedValueHint", "QtdFinancialBtnHint",
    "FinancialQtdBtnHint", "QtdManualQtdAutoBtnHint", "QtdAutoQtdManualBtnHint", "SaveStrategyBtnHint",
    "DeleteStrategyBtnHint", "FilterAuctionHint", "FilterInterruptedHint", "FilterDirectHint", "FilterOwnHint",
    "FilterSuperiorHint", "BasketHint", "TwapHint", "VwapHint", "PovHint", "ScaleInHint", "SniperHint", "BestExecHint",
    "QtdHint", "StyleFixedPriceHint", "StyleBestOfferHint", "StyleSameSideHint", "StyleLastHint", "StyleSniperHint",
    "StyleBestOfferSniperHint", "SendQtdHint", "SendMinQtdHint", "StartTimeHint", "EndTimeHint", "InterventionsHint",
    "InterventionTimeHint", "AggroHint", "AggroTimeHint", "MShareHint", "HedgeHint", "FinancialPctHint",
    "WouldPriceHint", "WouldQuantityHint", "IcebergHint", "IcebergAdjustHint", "AparentWouldQtdHint",
    "WouldFinancialHint", "KeepPositionHint", "ForcePositionHint", "ForceBestPriceHint", "TradingHourHint",
    "AllowCrossMatchHint", "DiffPriceHint", "DiffFinancialHint", "SpreadFinancialHint", "RatioHint", "RatioCasadoHint",
    "VolatilityHint", "SkewVolHint", "StrikeHint", "QuantityHint", "ContraHint", "FinanceiroHint", "MaxFishingHint",
    "MinFishingHint", "TargetHint", "StatusHint", "OfferHint", "SendPriceHint", "CorrectionHint", "AutomaticHint",
    "AutomaticTimeHint", "ChangeLoteHint", "ChaseTargetHint", "TrimFatHint", "OrderAdjustHint", "GeneralAdjustHint",
    "FRASpreadDIHint", "DurationSpreadDIHint", "ForwardSpreadDIHint", "FlyPontosSpreadDIHint", "CondorFRASpreadDIHint",
    "CondorPontosSpreadDIHint", "FRAFRCSpreadDIHint", "LSMaxFishingHint", "LSMinFishingHint", "LSTargetHint",
    "LSOfferHint", "LSConditionHint", "LSEncilhamentoHint", "LSimgReverseHint", "LSlblBuyHint", "LSlblSellHint",
    "LSMethodHint", "RoundPercHint", "RetroactiveHint", "RatioTypeHint", "RatioEditHint", "HedgeTypeHint",
    "EstimateTitleHint", "DynamicPriceHint", "MaxMarketQtdHint", "MinMarketQtdHint", "MaxQtdAparenteHint",
    "MinQtdAparenteHint", "ClosingAditionalHint", "RedistAutoHint", "RedistAfterStopHint", "ClosingRestHint",
    "IgnoreTradesHint", "MaxSpreadHint", "RefVariationHint", "DirectQtdInternHint", "OldVolumeHint",
    "VolBeyondLimitHint", "VolManualOrdersHint", "VolDirectHint", "BuySellHint", "SellBuyHint", "EnableCrossHint",
    "MiniPercentageHint", "MinQtdPescaria", "DifLast", "OfferDiff", "FinancialMode", "FinancialModeSpread",
    "FinanceProj", "CopyPrice", "CopyTime", "tr_RefValueHint", "MarketVolHint", "MarketDiff", "MinPriceScale",
    "MaxPriceScale", "MarketShareScale", "OfferPosition", "Memo", "DeskID", "Delta", "Buyer", "Seller", "PrincipalHint",
    "CounterpartyHint", "PartMax", "ExecMercado", "CrossMidPriceHint", "ProjectionSell", "ProjectionBuy",
    "TargetSpreadHint", "MarketSpreadHint", "FeeTypeHint", "FixedFeeHint", "FeeHint", "DefaultEncHint", "MaxFinEncHint",
    "KeepEncHint", "RedistTimeHint", "tr_Accept", "tr_AcceptAll", "tr_Reject", "tr_GroupInStrategy", "tr_StopPrice",
    "tr_FinancialQtyHint", "tr_BtnBasket", "tr_DiffStopHint", "tr_SpreadQtdMin", "tr_SpreadQtdXLote",
    "tr_SpreadQtdPercent", "tr_OnlyDIHint", "tr_OnlyEDSHint", "tr_EDSandDIHint", "tr_ApregoamentoHint", "tr_FreelyHint",
    "tr_GhostHint", "tr_xPriceHint", "tr_DontFishHint", "tr_VirtualHint", "tr_BestOfferSpreadHint",
    "tr_ExecutionProportionHint", "tr_AggrConfigHint", "tr_NIntervencoesHint", "tr_IcTotalOverMaxQtdHint",
    "tr_IcLivreHint", "tr_IcTotalByTimeHint", "tr_IcHighestPossibleHint", "tr_IcTotalOverIntervHint",
    "tr_LowLiquidityHint", "tr_OptionOnlyHint", "HedgeQtdHint", "tr_CloseVariationHint", "tr_MarketVWAPHint",
    "tr_RefAssetHint", "tr_RefAssetSingleHint", "tr_RefAssetProjHint", "tr_ValueOffsetHint",
    "tr_ExecutionFrequencyHint", "tr_IntervalBetweenOrders", "tr_SpreadTargetHint", "tr_SpreadStopHint",
    "tr_BtnChangeQtdtoFin", "tr_CorrectionsRoutineHint", "tr_MarginHint", "tr_EncilhadoHint", "tr_AggrPercentHint"
};

// The spelling of a key is a contract with two sides: Translate is asked with it, and callers of
// Text must use it again. Changing it here alone breaks the match with both. The order of the keys
// has no effect, since the map sorts them itself.
constexpr std::string_view c_arParticipativaKeys[] = {
    "Financial", "Quantity", "AcountNotSelected", "AssetNotSelected", "InvalidPriceForFinancial", "QtdInvalid",
    "TotalNotMultiple", "ParcialNotMultiple", "tr_ParcialNotMultipleIceberg", "ParcialHigherThanMax",
    "ParcialHigherThanTotal", "tr_ParcialHigherThanTotalIceberg", "PriceNotMultipleMinPrice",
    "WouldPriceNotMultipleMinPrice", "InvalidGhostPrice", "GhostPriceNotMultipleMinPrice", "InvalidParameter",
    "EqualDate", "PastEndDate", "PastEndReserveDate", "FutureBeginReserveDate", "FutureEndReserveDate",
    "StartBeforeOpening", "StartAfterClosing", "EndBeforeOpening", "EndBeforeStart", "ShortInterventions",
    "InterventionTimeMin3", "InvalidInterventions", "InvalidedtAggressivenessValue", "InvalidPrice", "Modify", "Buy",
    "EstimatedFinancial", "EstimatedQuantity", "ModifyParticipativa", "ExpiredMessage", "WouldQtdNotMultiple",
    "WouldHigherThanMax", "WouldInconsistency", "NotSelectedWouldQtd", "NotSelectedWouldFin", "NotSelectedWouldPrice",
    "StringIDTooLong", "InvalidSniperPrice", "SniperPriceNotMultipleMinPrice", "tr_Account", "tr_Buyer", "tr_Seller",
    "tr_MinQtdNotMultiple", "tr_MinQtdEqualZero", "tr_InvalidAssetforStrategy", "tr_and", "tr_InvalidMiniPercentage",
    "CreatePaused", "StartExecuting", "Settings"
};

// Several keys also occur among the captions, for example "Iceberg" and "tr_Spread". That is no
// clash, because LoadCaptions and LoadConstants fill separate objects: Text("Iceberg") gives the
// text of AlgoritmosDataTypesU on the first and that of AlgoritmosConstantsU on the second. A
// clash with the other lists that LoadConstants fetches would matter.
constexpr std::string_view c_arConstantKeys[] = {
    "tr_EndAfterClosing", "tr_Principal", "tr_Counterparty", "MinValueBigger", "tr_Current", "Target", "AvgPrice",
    "ExecutedQtd", "TotalExecutedQtd", "SaldoTotal", "TargetDiff", "MaxOrderQtd", "OpenQuantity", "OpenPrice",
    "ProfitLoss", "Effective", "EffetivoConsolidated", "Iceberg", "Aggressiveness", "MarketShare", "WouldPrice",
    "WouldQuantity", "WouldQtdAparente", "FilledWouldPrice", "FilledWouldQtd", "SentWouldQtd", "SentWouldPrice",
    "OfferPosition", "Offers", "LastOffers", "tr_Options", "tr_LongShort", "tr_Spread", "tr_Participativa",
    "tr_ParticipativaShort", "tr_Oportunista", "tr_OportunistaShort", "tr_Brisan", "tr_CashCarry", "tr_InvalidOperator",
    "tr_CantUseEDS", "MustBeAsset", "MustBeDI1", "MustBeFRC", "MustBeOption", "MustBeINDorWin", "MustBeDR1IR1",
    "tr_MustWSP", "tr_MustWDO", "MustBeInMaturityOrder", "ReplayAsset", "tr_CrossModeActive", "VolatilityTarget",
    "DiferentialVolatility", "DiferentialTarget", "tr_CarePriceSet", "tr_CareInvalidAccount",
    "tr_CareInvalidLimitPrice", "tr_CareInvalidSide", "tr_CareInvalidAsset", "tr_CareHedgeQtdOverLimit",
    "tr_CareValidationError", "tr_CareValidationErrorTitle", "tr_EnabledFractionalOrderWarning",
    "tr_DisabledFractionalOrderWarning", "tr_InvalidPriceWould", "tr_InvalidQtdWouldFractionary",
    "tr_WouldHigherThanTotal", "tr_WouldHigherThanFinancial", "tr_InvalidWouldQtdAparente", "tr_InvalidValOffset",
    "tr_WouldQtdAparenteNotMult", "tr_NotEspecifiedWouldQtd", "tr_NotEspecifiedWouldFin", "tr_WouldQtdCannotBeZero",
    "tr_InvalidRefAsset", "tr_InvalidHedgePerct", "tr_InvalidQuantity", "tr_InvalidRatio", "tr_MaxHedgeWithRatioError",
    "tr_DynamicLimitNotAllowedSniper", "tr_CancelExternalStrategy", "tr_CancelAllExternalStrategy",
    "tr_CancelExternalStrategySelected", "tr_MultipleOrderBySecondWarning", "tr_MultipleOrderBasketWarning",
    "tr_OldVolumeWithoutMShare", "tr_ConfirmCancel", "tr_PastEndDate", "tr_StrategyRejected", "tr_FinancialQtdZero",
    "tr_FinancialQtdZeroBuyer", "tr_FinancialQtdZeroSeller", "tr_InvalidQtdMinOrd", "tr_QtdInvalidFormat",
    "tr_CannotBeNegative", "tr_MustBeGreaterThanZero", "tr_FinSmallerThanLote", "tr_EndTimeAfterAssetCloseTime",
    "tr_FracOrderWarning", "tr_DelayedTimeWarning", "tr_RunInEDS", "tr_Apregoamento", "tr_SendVirtualAsset",
    "tr_ExecutionProportion", "tr_DuplicatedAssets", "tr_BuySide", "tr_SellSide", "tr_NoSender",
    "tr_NoSendAllAsVirtual", "tr_AtLeastOneFishingNeeded", "tr_InvalidConvertionQtdToFin",
    "tr_InterventionTimeMin3Basket", "tr_InvalidMaxFishingQtd", "tr_InvalidMinFishingQtd", "tr_InvalidEditApregoamento",
    "tr_InvalidApregoamentoVirtual", "tr_None", "tr_ClosingVar", "tr_MarketVWAP", "tr_ReffAsset", "tr_OffSetLastPrice",
    "tr_Todos", "tr_Todas", "tr_Selected", "tr_SelectedSingular", "tr_OpenForm", "tr_Rename", "tr_Delete", "tr_Menu"
};

// The length of this and the other lists is deduced, so a key added between the braces is fetched
// without any count to adjust.
constexpr std::string_view c_arStrategyPanelKeys[] = {"InvalidMarketShare", "InvalidFilterPrice"};

// The part after the dot belongs to the key and is passed on and stored whole. A reader has to ask
// for "TBXEdit.Caption"; "TBXEdit" alone finds nothing.
constexpr std::string_view c_arOpenTaskKeys[] = {
    "TTBXDetail.Caption", "TBXOrder.Caption", "TBXEvents.Caption", "TBXMonitoring.Caption", "TBXCancel.Caption",
    "TBXEdit.Caption", "TBXReenviar.Caption", "TBXCopyTaskID.Caption", "TBXFastDuplicate.Caption"
};
// clang-format on

}  // namespace

// Needs no loaded vocabulary and is unaffected by Clear, since each call goes to Translate. The
// reference is handed on without a copy, so this relies on Translate returning a reference to a
// string that outlives the call; a temporary here would leave the caller with a dangling
// reference.
const std::string& AlgoCaption(std::string_view key) { return Translate(c_strCaptionTable, key); }

// Merges three tables into one map. A later Fetch replaces the text of a key that an earlier one
// stored, so the order of the calls would decide the result if a key were ever repeated between
// the tables.
TAlgoTexts TAlgoTexts::LoadCaptions() {
  TAlgoTexts texts;
  // An array of keys converts to a span and selects the Fetch that loops, while a single literal
  // such as "Route" below converts to a string_view and selects the Fetch for one key.
  texts.Fetch(c_strCaptionTable, c_arCaptionKeys);
  texts.Fetch("ShortLocateFormU", "Route");
  texts.Fetch("AlgoLongShortFormU", c_arLongShortKeys);
  return texts;
}

// The texts are stored just as Translate gives them, with any "#" marks still in place, so
// splitting a hint into title and body is left to whoever reads it.
TAlgoTexts TAlgoTexts::LoadHints() {
  TAlgoTexts texts;
  texts.Fetch("AlgoritmosHintsConstantsU", c_arHintKeys);
  return texts;
}

// Draws on nine tables, most of them named after a form or frame, so that a reader needs only the
// key and not the table it came from. Before adding a key, check it against all the lists and
// single keys fetched here, because a repeated one silently overwrites the earlier text.
TAlgoTexts TAlgoTexts::LoadConstants() {
  TAlgoTexts texts;
  texts.Fetch("AlgoritmosParticipativaFormU", c_arParticipativaKeys);
  texts.Fetch("AlgoritmosConstantsU", c_arConstantKeys);
  texts.Fetch("AlgoStrategyPanelU", c_arStrategyPanelKeys);
  texts.Fetch("AlgoOpenTaskFrameU", c_arOpenTaskKeys);
  // From here on each table contributes one key, so the keys are given in place instead of through
  // a list.
  texts.Fetch("GerenciadorDeTeclasDeAtalhosU", "tr_PlayPause");
  texts.Fetch("AlgoritmosCashCarryFormU", "lblSpreadTarget.Caption");
  texts.Fetch("AlgoritmosAccountManagerU", "StrategyDone");
  texts.Fetch("AlgoritmosOportunistaFormU", "DOLPROInvalidWarning");
  texts.Fetch("AlgoritmosBasketFrameU", "tr_WarningPriceWould");
  return texts;
}

// The result is a view into the string held by the map, not a copy. It stays usable only while
// this object lives and the entry is neither cleared nor replaced, so a caller that keeps a text
// longer must copy it. The key is compared by content and not retained, so it may come from a
// temporary string.
std::string_view TAlgoTexts::Text(std::string_view key) const {
  const auto found = m_dctTexts.find(key);
  // The empty branch must be a string_view. With std::string() there, the whole expression would
  // become a temporary string and the returned view would dangle. A missing key and a key whose
  // text is empty look the same to the caller, and the view for a missing key has a null data
  // pointer, so it must not be passed on as a C string.
  return found == m_dctTexts.end() ? std::string_view() : found->second;
}

// The map keeps its own copy of the text, so a vocabulary already loaded does not follow a later
// change of language and has to be loaded again. Translate runs before the entry is created, so an
// exception from it leaves no empty entry behind. The map stores only a view of the key, so a key
// built at run time would dangle once its string is gone.
void TAlgoTexts::Fetch(std::string_view table, std::string_view key) { m_dctTexts[key] = Translate(table, key); }

void TAlgoTexts::Fetch(std::string_view table, std::span<const std::string_view> keys) {
  // Each element is a string_view, so this call selects the overload for one key and does not
  // recurse. An empty span adds nothing.
  for (const std::string_view key : keys) Fetch(table, key);
}

}  // namespace velmar
