/*
 * Keeps the starting settings of the execution algorithms, the long and short assets and the
 * in-broker popups, in memory and under registry sub-keys. The constructor fills each record with
 * fixed start values; the two load methods then replace the values that the registry holds. A
 * setter changes the record in memory first and writes it out after. TDefaultsKey turns a typed
 * field into a stored value and back, and the visitor functions pair each stored name with its
 * field, so most records are read and written through one list. Load before showing or changing
 * settings, or the start values are what is seen and saved.
 */
#include "routing/brokers/algoritmos/algo_default_settings.h"

#include <fmt/format.h>

#include <string>

#include "core/guarded.h"
#include "logging/log.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "routing/brokers/algoritmos/algoritmos_config_manager.h"

namespace velmar {
namespace {

using enum TTaskConfigType;

// Fields left out here, such as bFilterSuperior and dMarketShare, keep the initial values of their
// struct. All of these are also the fallback when the registry lacks a value, so changing one
// changes what users without a stored value get.
TAlgoDefaultConfig ParticipativaStart() {
  TAlgoDefaultConfig config{.nBrokerID = -1,
                            .dtBegin = EncodeTime(9, 0, 0, 0),
                            .dtEnd = EncodeTime(16, 54, 0, 0),
                            .tctType = tctParticipativa};
  TParticipativaDefaults& p = config.Participativa;
  p.psStrategy = TParticipativaStrategy::psNone;
  p.aesStyle = TExecutionStyle::aesMarketPrice;
  p.bFilterDirect = p.bFilterAuction = p.bFilterOwn = p.bFilterInterrupted = p.bFilterTermos = p.bFilterBeyondLimit =
      true;
  p.bForcePosition = true;
  p.nForcePosition = 1;
  p.icInterventions = TInterventionsMode::icHighestPossible;
  p.dHedgeFin = 100.0;
  p.bAutoRedist = true;
  p.mptPriceType = TMidPriceType::mptBuy;
  return config;
}

// The opportunist defaults are stored as a participative record, as the settings always had them.
TAlgoDefaultConfig OportunistaStart() {
  // Starts from the participative values and changes four of them, so an edit to
  // ParticipativaStart, such as its hours or filters, reaches this record too. The type stays
  // tctParticipativa until a stored ttType replaces it.
  TAlgoDefaultConfig config = ParticipativaStart();
  config.Participativa.icInterventions = TInterventionsMode::icTotalOverMaxQtd;
  config.Participativa.dHedgeFin = 0;
  config.Participativa.bAutoRedist = false;
  config.Participativa.mptPriceType = TMidPriceType::mptUnknown;
  return config;
}

// One builder serves both spread records. With bIsDI true it gives method 2 and ssFRA, with false
// method 0 and ssDiff. The flag is also kept in the record, where SaveDefault uses it to choose
// the sub-key.
TAlgoDefaultConfig SpreadStart(bool bIsDI) {
  TAlgoDefaultConfig config{.nBrokerID = -1, .emMethod = std::uint8_t(bIsDI ? 2 : 0), .tctType = tctSpread};
  TSpreadDefaults& s = config.Spread;
  s.ssStrategy = bIsDI ? TSpreadStrategyType::ssFRA : TSpreadStrategyType::ssDiff;
  s.bIsDI = bIsDI;
  s.crRoutine = TCorrectionRoutine::crAsMarket;
  s.nMargin = 1;
  s.dExecProportion = 1.0;
  return config;
}

// The limits form a range, 0.02 to 0.15, and the times run from 9:00 to 16:20. The market makers
// are not set here; loading fills that list from the registry.
TAlgoDefaultConfig BrisanStart() {
  TAlgoDefaultConfig config{.nBrokerID = -1,
                            .dtBegin = EncodeTime(9, 0, 0, 0),
                            .dtEnd = EncodeTime(16, 20, 0, 0),
                            .emMethod = 255,
                            .tctType = tctCustomBrisan};
  TBrisanParameters& c = config.Custom;
  c.nQtd = 2000;
  c.dTargetMin = 0.02;
  c.dTargetMax = 0.15;
  c.nBookMinQtd = 100000;
  c.dMarketSharePerc = 20.0;
  c.nBreakeven = 100000;
  c.nStopLoss = 200000;
  c.bZeroPosition = true;
  return config;
}

// Shared by the general, modify and cancel popups. bAutoAccept, bUpdate and bChange are not named,
// so they keep the initial values of the struct.
TInBrokerPopupConfig InBrokerStart() { return {.bShowPopUp = true, .bSoundOn = true, .strSound = "NOTIFY.WAV"}; }

// The values of one per-algorithm sub-key. A missing Boolean, integer or text gives its default unwritten; a number
// of 8 bytes is read only when it is there.
class TDefaultsKey {
 public:
  // Opens nothing by itself beyond what TRegIniFile does with the path; the sub-key name is joined
  // in at each read, write or create.
  TDefaultsKey(const std::string& strPath, std::string_view strName) : m_Ini(strPath), m_strName(strName) {}

  void Create() const { m_Ini.Section(m_strName).Create(); }
  // The field is both the fallback and the target: its present value is passed as the default, so
  // a missing value leaves it as it was. Callers must therefore give a field that already holds
  // something sensible.
  template <class T>
  void Read(std::string_view name, T& field) const {
    // bool has to be tested before the last branch, since it is an integral type too and would
    // otherwise be read as an integer instead of through ReadBool.
    if constexpr (std::is_same_v<T, bool>) {
      field = m_Ini.ReadBool(m_strName, name, field);
    } else if constexpr (std::is_same_v<T, std::string>) {
      field = m_Ini.ReadString(m_strName, name, field);
    } else if constexpr (std::is_floating_point_v<T>) {
      if (const auto stored = m_Ini.Section(m_strName).ReadDouble(name)) field = *stored;
    } else if constexpr (std::is_enum_v<T>) {
      // An enum travels as its number, so the numbers of its members are part of the stored
      // layout. Renumbering or reordering them would give old stored values a new meaning.
      field = static_cast<T>(m_Ini.ReadInteger(m_strName, name, static_cast<std::int32_t>(field)));
    } else {
      // 64-bit quantities are kept as 32-bit integers and widened with their sign.
      field = static_cast<T>(m_Ini.ReadInteger(m_strName, name, static_cast<std::int32_t>(field)));
    }
  }
  // The branches must mirror those of Read, or a value would be stored in one form and looked for
  // in another. Enums need no branch of their own here, because the last one casts them to an
  // integer as well.
  template <class T>
  void Write(std::string_view name, const T& field) const {
    if constexpr (std::is_same_v<T, bool>) {
      m_Ini.WriteBool(m_strName, name, field);
    } else if constexpr (std::is_same_v<T, std::string>) {
      m_Ini.WriteString(m_strName, name, field);
    } else if constexpr (std::is_floating_point_v<T>) {
      m_Ini.Section(m_strName).WriteDouble(name, field);
    } else {
      m_Ini.WriteInteger(m_strName, name, static_cast<std::int32_t>(field));
    }
  }

 private:
  TRegIniFile m_Ini;
  // An own copy of the name, so the text that the caller passed as a view need not outlive the key
  // object.
  std::string m_strName;
};

// The values that every kind of default record keeps, in the order of their reading and writing. The type comes first:
// it chooses the values that follow.
template <class Config, class Visit>
void CommonValues(Config& c, Visit&& visit) {
  // The texts are the stored names. Renaming one makes the old stored value invisible, and the
  // next load falls back to the default.
  visit("ttType", c.tctType);
  visit("bUseDefaultAcc", c.bUseDefaultAcc);
  visit("nBrokerID", c.nBrokerID);
  visit("strAccountID", c.strAccountID);
  visit("ftFeed", c.ftFeed);
  visit("bCustomDate", c.bCustomDate);
  visit("dtBegin", c.dtBegin);
  visit("dtEnd", c.dtEnd);
  visit("emMethod", c.emMethod);
  visit("bUseDefaultStrategy", c.bUseDefaultStrategy);
}

// Config is deduced, so loading passes a record that can be changed and saving passes a const one,
// with the same list for both.
template <class Config, class Visit>
void InBrokerValues(Config& c, Visit&& visit) {
  visit("bAutoAccept", c.bAutoAccept);
  visit("bUpdate", c.bUpdate);
  visit("bChange", c.bChange);
  visit("bShowPopUp", c.bShowPopUp);
  visit("bSoundOn", c.bSoundOn);
  visit("strSound", c.strSound);
}

// The participative values that both participative kinds keep, in the order of their reading.
template <class Visit>
void ParticipativaShared(TParticipativaDefaults& p, Visit&& visit) {
  // Used for loading only. SaveDefault writes out the same names by hand, so a value added here
  // must be added there as well, or it would be read but not stored.
  visit("psStrategy", p.psStrategy);
  visit("aesStyle", p.aesStyle);
  visit("dMarketShare", p.dMarketShare);
  visit("dSuperior", p.dSuperior);
  visit("nMaxSpread", p.nMaxSpread);
  visit("bFilterSuperior", p.bFilterSuperior);
  visit("bFilterDirect", p.bFilterDirect);
  visit("bFilterAuction", p.bFilterAuction);
  visit("bFilterOwn", p.bFilterOwn);
  visit("bFilterInterrupted", p.bFilterInterrupted);
  visit("bFilterBeyondLimit", p.bFilterBeyondLimit);
  visit("bFilterTermos", p.bFilterTermos);
  visit("nOldVolume", p.nOldVolume);
  visit("bForcePosition", p.bForcePosition);
  visit("nForcePosition", p.nForcePosition);
  visit("bRandom", p.bRandom);
  visit("bKeepPosition", p.bKeepPosition);
  // The stored name may differ from the field: bMultipleOrders here holds bPartiMultiOrders, and
  // nLimitPrice below holds lpcLimitPrice. Keep the text when renaming a field.
  visit("bMultipleOrders", p.bPartiMultiOrders);
  visit("nLimitPrice", p.lpcLimitPrice);
  visit("dPercPrice", p.dPercPrice);
  visit("nNewInterventions", p.icInterventions);
  visit("nFixedIntervention", p.nFixedIntervention);
  visit("dAggressiveness", p.dAggressiveness);
}

// Serves both loading and saving, for the plain and the DI spread alike. It takes a record that
// can be changed, which is why SaveDefault works on a copy.
template <class Visit>
void SpreadValues(TSpreadDefaults& s, Visit&& visit) {
  visit("bIsDI", s.bIsDI);
  visit("ssStrategy", s.ssStrategy);
  visit("nLotes", s.nLotes);
  visit("bAutoFix", s.bAutoFix);
  visit("nCorrectionTimer", s.nCorrectionTimer);
  visit("crRoutine", s.crRoutine);
  visit("nMargin", s.nMargin);
  visit("bChangeLote", s.bChangeLote);
  visit("bMultiOrders", s.bSpreadMultiOrders);
  visit("bTrimFat", s.bTrimFat);
  visit("bChaseTarget", s.bChaseTarget);
  visit("bRunEDS", s.bRunEDS);
  visit("bRunDI", s.bRunDI);
  visit("bBestOffer", s.bBestOffer);
  visit("ppPescaPriority", s.ppPescaPriority);
  visit("dExecProportion", s.dExecProportion);
  visit("nMaxOrder", s.mocMaxOrder);
  visit("dMaxOrder", s.dMaxOrder);
  visit("frRule", s.frRule);
  visit("bAutoComplete", s.bAutoComplete);
}

// Holds the single numbers only. The market makers, whose count varies, and bZeroPosition after
// them are handled by the load and save code around the call.
template <class Visit>
void BrisanQuantities(TBrisanParameters& c, Visit&& visit) {
  visit("nQtd", c.nQtd);
  visit("bAllowReentry", c.bAllowReentry);
  visit("dTargetMin", c.dTargetMin);
  visit("dTargetMax", c.dTargetMax);
  visit("nBookMinQtd", c.nBookMinQtd);
  visit("dMarketSharePerc", c.dMarketSharePerc);
  visit("nBreakeven", c.nBreakeven);
  visit("nStopLoss", c.nStopLoss);
  visit("nSpreadLoss", c.nSpreadLoss);
}

}  // namespace

// Works from constants and does not load stored defaults. Each record must be complete at this
// point, since loading changes only what it finds.
TAlgoDefaultSettings::TAlgoDefaultSettings()
    : m_ParticipativaConfig(ParticipativaStart()),
      m_OportunistaConfig(OportunistaStart()),
      m_SpreadConfig(SpreadStart(false)),
      m_SpreadDIConfig(SpreadStart(true)),
      m_BrisanConfig(BrisanStart()),
      m_LongAssetID(TAssetIdentifier::FromString("PETR4_B_0")),
      m_ShortAssetID(TAssetIdentifier::FromString("VALE3_B_0")),
      m_GeneralInBroker(InBrokerStart()),
      m_ModifyInBroker(InBrokerStart()),
      m_CancelInBroker(InBrokerStart()) {}

// Separate from LoadDefaults, so a caller that needs both has to call both. The three names must
// match those that the setters pass to SaveInBroker.
void TAlgoDefaultSettings::LoadInBrokerPopups() {
  LoadInBrokerDefaults("General", m_GeneralInBroker);
  LoadInBrokerDefaults("Modify", m_ModifyInBroker);
  LoadInBrokerDefaults("Cancel", m_CancelInBroker);
}

// Each record is loaded over its present content, not over fresh start values. Called again, it
// keeps the current value wherever the registry has none.
void TAlgoDefaultSettings::LoadDefaults() {
  const auto load = [&](std::string_view name, TAlgoDefaultConfig& config, bool bSpread) {
    LoadDefaultsFromReg(name, config);
    AppendLogAlgoritmos("TAlgoritmosConfigManager.LoadDefaults {} Config:\n\r{}", name,
                        bSpread ? config.SpreadToString() : config.ParticipativaToString());
  };
  load("Participativa", m_ParticipativaConfig, false);
  load("Spread", m_SpreadConfig, true);
  load("SpreadDI", m_SpreadDIConfig, true);
  TDefaultsKey longShort(TAlgoritmosConfigManager::AlgoritmosKey(), "LongShort");
  longShort.Create();
  // The current assets are turned into text first so that they can act as defaults. If LastLong is
  // missing, strLong still holds the text of the present asset, and parsing it gives that asset
  // again.
  std::string strLong = m_LongAssetID.ToString();
  std::string strShort = m_ShortAssetID.ToString();
  longShort.Read("LastLong", strLong);
  longShort.Read("LastShort", strShort);
  m_LongAssetID = TAssetIdentifier::FromString(strLong);
  m_ShortAssetID = TAssetIdentifier::FromString(strShort);
  // Called directly and not through the lambda, so the Brisan record is loaded without a log line
  // of its values.
  LoadDefaultsFromReg("Brisan", m_BrisanConfig);
  load("Oportunista", m_OportunistaConfig, false);
}

// The fields are filled one by one, so after a failure those already read keep their new values
// and the others their old ones. The error is logged here, and LoadDefaults goes on with the next
// record without looking at the result.
bool TAlgoDefaultSettings::LoadDefaultsFromReg(std::string_view strName, TAlgoDefaultConfig& Config) {
  return Guarded(
      [&] {
        const TDefaultsKey key(TAlgoritmosConfigManager::AlgoritmosKey(), strName);
        key.Create();
        const auto read = [&](std::string_view name, auto& field) { key.Read(name, field); };
        // A stored type changes the record's kind; each kind's values start from their own.
        CommonValues(Config, read);
        // Uses the type that was read a moment ago, not the one the caller set. The opportunist
        // record, for example, starts as tctParticipativa; with tctOportunista stored it takes the
        // second case, reads bIcebergB3 and leaves dHedgeFin at its start value of 0.
        switch (Config.tctType) {
          case tctParticipativa:
            ParticipativaShared(Config.Participativa, read);
            read("dHedgeFin", Config.Participativa.dHedgeFin);
            read("bAutoRedist", Config.Participativa.bAutoRedist);
            read("nPriceType", Config.Participativa.mptPriceType);
            break;
          case tctOportunista:
            ParticipativaShared(Config.Participativa, read);
            read("bAutoRedist", Config.Participativa.bAutoRedist);
            read("bIcebergB3", Config.Participativa.bIcebergB3);
            break;
          case tctSpread: SpreadValues(Config.Spread, read); break;
          case tctCustomBrisan: {
            BrisanQuantities(Config.Custom, read);
            std::int32_t count = 0;
            read("MarketMakersCount", count);
            // Cleared because the loop appends, and a second load would otherwise double the list.
            // A count of 2 reads MarketMakers_0 and MarketMakers_1; a missing or negative count
            // leaves the list empty, and a missing entry is added as 0.
            Config.Custom.lstMarketMakers.clear();
            for (std::int32_t index = 0; index < count; ++index) {
              std::int32_t maker = 0;
              read("MarketMakers_" + std::to_string(index), maker);
              Config.Custom.lstMarketMakers.push_back(maker);
            }
            read("bZeroPosition", Config.Custom.bZeroPosition);
            break;
          }
          // For another type just the common values have been read.
          default: break;
        }
      },
      [](const std::string& error) { AppendLogError("TAlgoritmosConfigManager.LoadDefaultsFromReg : {}", error); });
}

void TAlgoDefaultSettings::SaveDefault(const TAlgoDefaultConfig& Config) {
  Guarded(
      [&] {
        std::string_view strName;
        // The sub-key follows from the type in the record, and for spreads from bIsDI, not from
        // the member that the record is kept in. The names must match those used in LoadDefaults.
        switch (Config.tctType) {
          case tctParticipativa: strName = "Participativa"; break;
          case tctSpread: strName = Config.Spread.bIsDI ? "SpreadDI" : "Spread"; break;
          case tctCustomBrisan: strName = "Brisan"; break;
          case tctOportunista: strName = "Oportunista"; break;
          // Thrown before the key object is made, so a record of another type writes nothing; the
          // handler below logs the message.
          default: throw Exception(fmt::format("Unknown type {}", Ord(Config.tctType)));
        }
        const TDefaultsKey key(TAlgoritmosConfigManager::AlgoritmosKey(), strName);
        const auto write = [&](std::string_view name, const auto& field) { key.Write(name, field); };
        // A copy, because SpreadValues and BrisanQuantities take a reference that is not const,
        // while the caller's record is. The write visitor itself does not change it.
        TAlgoDefaultConfig record = Config;
        CommonValues(record, write);
        TParticipativaDefaults& p = record.Participativa;
        switch (record.tctType) {
          case tctParticipativa:
          case tctOportunista:
            // Saved in the order of the stored layout, which differs from that of the reading.
            write("psStrategy", p.psStrategy);
            write("aesStyle", p.aesStyle);
            write("dMarketShare", p.dMarketShare);
            write("bFilterSuperior", p.bFilterSuperior);
            write("dSuperior", p.dSuperior);
            write("bFilterDirect", p.bFilterDirect);
            write("bFilterAuction", p.bFilterAuction);
            write("bFilterOwn", p.bFilterOwn);
            write("bFilterInterrupted", p.bFilterInterrupted);
            write("bFilterBeyondLimit", p.bFilterBeyondLimit);
            write("bFilterTermos", p.bFilterTermos);
            write("nOldVolume", p.nOldVolume);
            write("bForcePosition", p.bForcePosition);
            write("nForcePosition", p.nForcePosition);
            write("bRandom", p.bRandom);
            write("bKeepPosition", p.bKeepPosition);
            write("bMultipleOrders", p.bPartiMultiOrders);
            write("nLimitPrice", p.lpcLimitPrice);
            write("dPercPrice", p.dPercPrice);
            write("nNewInterventions", p.icInterventions);
            write("nFixedIntervention", p.nFixedIntervention);
            write("dAggressiveness", p.dAggressiveness);
            write("nMaxSpread", p.nMaxSpread);
            // The tail differs by type and has to agree with the cases in LoadDefaultsFromReg:
            // dHedgeFin and nPriceType belong to the participative kind, bIcebergB3 to the
            // opportunist one, and bAutoRedist to both.
            if (record.tctType == tctParticipativa) {
              write("dHedgeFin", p.dHedgeFin);
              write("bAutoRedist", p.bAutoRedist);
              write("nPriceType", p.mptPriceType);
            } else {
              write("bAutoRedist", p.bAutoRedist);
              write("bIcebergB3", p.bIcebergB3);
            }
            break;
          case tctSpread: SpreadValues(record.Spread, write); break;
          case tctCustomBrisan:
            BrisanQuantities(record.Custom, write);
            // The count bounds the reading. When a list shrinks from three entries to one, the
            // code does not remove MarketMakers_1 and MarketMakers_2, but with a count of 1 the
            // next load stops after MarketMakers_0.
            write("MarketMakersCount", static_cast<std::int32_t>(record.Custom.lstMarketMakers.size()));
            for (std::size_t index = 0; index < record.Custom.lstMarketMakers.size(); ++index) {
              write("MarketMakers_" + std::to_string(index), record.Custom.lstMarketMakers[index]);
            }
            write("bZeroPosition", record.Custom.bZeroPosition);
            break;
          default: break;
        }
      },
      [](const std::string& error) { AppendLogError("TAlgoritmosConfigManager.SaveDefault : {}", error); });
}

// These keys lie under a path of their own, the algorithm key with InBroker appended, so the popup
// names cannot collide with the algorithm names.
void TAlgoDefaultSettings::LoadInBrokerDefaults(std::string_view strName, TInBrokerPopupConfig& Config) {
  Guarded(
      [&] {
        const TDefaultsKey key(TAlgoritmosConfigManager::AlgoritmosKey() + "InBroker", strName);
        key.Create();
        InBrokerValues(Config, [&](std::string_view name, auto& field) { key.Read(name, field); });
      },
      [&](const std::string& error) {
        AppendLogError("TAlgoritmosConfigManager.LoadInBrokerDefaults : strID={} Message={}", strName, error);
      });
}

void TAlgoDefaultSettings::SaveInBroker(std::string_view strName, const TInBrokerPopupConfig& Config) {
  Guarded("TAlgoritmosConfigManager.SaveInBroker", [&] {
    const TDefaultsKey key(TAlgoritmosConfigManager::AlgoritmosKey() + "InBroker", strName);
    InBrokerValues(Config, [&](std::string_view name, const auto& field) { key.Write(name, field); });
  });
  // Shows the configuration as it was given, not as read back from the registry.
  AppendLogAlgoritmos("TAlgoritmosConfigManager.LoadAllConfigs {} Inbroker Configs: \n\r{}", strName,
                      Config.ToString());
}

// The record is replaced in memory before it is saved, and saving logs its own errors, so the new
// values hold for this run even if they could not be stored. An empty strLogHead means no log
// line.
void TAlgoDefaultSettings::KeepDefault(TAlgoDefaultConfig& Field, TAlgoDefaultConfig Config,
                                       std::string_view strLogHead) {
  Field = std::move(Config);
  SaveDefault(Field);
  if (strLogHead.empty()) return;
  const bool bSpread = Field.tctType == TTaskConfigType::tctSpread;
  AppendLogAlgoritmos("TAlgoritmosConfigManager.{}:\n\r{}", strLogHead,
                      bSpread ? Field.SpreadToString() : Field.ParticipativaToString());
}

void TAlgoDefaultSettings::SetParticipativaDefault(TAlgoDefaultConfig Config) {
  KeepDefault(m_ParticipativaConfig, std::move(Config), "SetDefaultParticipativa Config");
}

void TAlgoDefaultSettings::SetOportunistaDefault(TAlgoDefaultConfig Config) {
  KeepDefault(m_OportunistaConfig, std::move(Config), "SetDefaultOportunista Config");
}

void TAlgoDefaultSettings::SetSpreadDefault(TAlgoDefaultConfig Config) {
  KeepDefault(m_SpreadConfig, std::move(Config), "SetDefaultSpread Spread Config");
}

// The caller must set bIsDI in the record: SaveDefault uses it, not this method, to choose
// SpreadDI over Spread.
void TAlgoDefaultSettings::SetSpreadDIDefault(TAlgoDefaultConfig Config) {
  KeepDefault(m_SpreadDIConfig, std::move(Config), "SetDefaultSpreadDI SpreadDI Config");
}

// The only default record that is saved without a line.
void TAlgoDefaultSettings::SetBrisanDefault(TAlgoDefaultConfig Config) {
  KeepDefault(m_BrisanConfig, std::move(Config), {});
}

// Writes just this one value, so LastShort stays as stored. The text form must be one that
// FromString accepts, as LoadDefaults parses it again.
void TAlgoDefaultSettings::SetLongAssetID(const TAssetIdentifier& Value) {
  m_LongAssetID = Value;
  Guarded("TAlgoritmosConfigManager.SetLongAssetID", [&] {
    TDefaultsKey(TAlgoritmosConfigManager::AlgoritmosKey(), "LongShort").Write("LastLong", Value.ToString());
  });
}

void TAlgoDefaultSettings::SetShortAssetID(const TAssetIdentifier& Value) {
  m_ShortAssetID = Value;
  Guarded("TAlgoritmosConfigManager.SetShortAssetID", [&] {
    TDefaultsKey(TAlgoritmosConfigManager::AlgoritmosKey(), "LongShort").Write("LastShort", Value.ToString());
  });
}

// Config is moved into the member first, so the save must use the member and not the emptied
// parameter. The other two popup setters follow the same order.
void TAlgoDefaultSettings::SetGeneralInBrokerPopup(TInBrokerPopupConfig Config) {
  m_GeneralInBroker = std::move(Config);
  SaveInBroker("General", m_GeneralInBroker);
}

void TAlgoDefaultSettings::SetModifyInBrokerPopup(TInBrokerPopupConfig Config) {
  m_ModifyInBroker = std::move(Config);
  SaveInBroker("Modify", m_ModifyInBroker);
}

void TAlgoDefaultSettings::SetCancelInBrokerPopup(TInBrokerPopupConfig Config) {
  m_CancelInBroker = std::move(Config);
  SaveInBroker("Cancel", m_CancelInBroker);
}

}  // namespace velmar
