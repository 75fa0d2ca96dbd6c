/*
 * Loads and saves two kinds of binary file, strategy definitions with their gain and loss legs,
 * and stop templates. Both start with a version byte and a 16-bit record count, and that version
 * decides how the reading helpers decode names and numbers. The load functions turn a failed read
 * into a log entry and an empty optional, and strategy legs are normalised as they are read. The
 * save functions write one fixed version each, building the whole content in memory before the
 * file is replaced. Fields have no tags, so readers and writers must keep the same order.
 */
#include "routing/brokers/special_order_files.h"

#include <fmt/format.h>

#include <cmath>

#include "core/byte_writer.h"
#include "core/guarded.h"
#include "core/sectioned_binary.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/files.h"

namespace velmar {
namespace {

// The version that saving writes. Loading also takes 3, so a version-3 file that is loaded and
// saved goes back to disk as version 2.
constexpr std::uint8_t c_nStrategiesVersion = 2;
constexpr std::uint8_t c_nNewestStrategiesVersion = 3;
constexpr std::uint8_t c_nStopsVersion = 4;
// More legs than this in one list of a version-3 record are not taken.
constexpr std::uint16_t c_nMaxLegs = 300;

// Names of the older versions: a 16-bit byte count, then one byte per character.
constexpr TTextForm c_NameIn = Str16;
constexpr TTextForm c_NameOut = AnsiStr16;

constexpr auto c_otLimit = TOrderType::botLimit;
constexpr auto c_otStopLimit = TOrderType::botStopLimit;

// Utf16 stands for version 3 and Bytes for the other strategy versions, so ReadLegs also uses it
// to decide whether the leg limit applies.
enum class TNameForm : std::uint8_t { Bytes, Utf16 };

std::string ReadName(TSectionedBinaryReader& in, TNameForm form) {
  return form == TNameForm::Utf16 ? in.String() : in.Text(c_NameIn);
}

// The 34 bytes that gain and loss legs share.
StrategyOrderRule ReadLeg(TByteReader& in) {
  // Four doubles and two single bytes: 4 * 8 + 2 = 34. The name that follows a loss leg is left to
  // the caller.
  StrategyOrderRule leg;
  leg.dQtdRatio = in.Double();
  leg.OrderType = TOrderType{in.Byte()};
  leg.dPriceDelta = in.Double();
  leg.dStopDelta = in.Double();
  leg.dStopOffset = in.Double();
  leg.PriceAdjust = PriceAdjustType{in.Byte()};
  return leg;
}

// Must mirror ReadLeg field by field. For loss legs the caller writes the stop name straight
// after.
void WriteLeg(TByteWriter& out, const StrategyOrderRule& leg) {
  out.Double(leg.dQtdRatio);
  out.Byte(Ord(leg.OrderType));
  out.Double(leg.dPriceDelta);
  out.Double(leg.dStopDelta);
  out.Double(leg.dStopOffset);
  out.Byte(Ord(leg.PriceAdjust));
}

// Reads a list of legs; a loss leg carries the name of its stop template. A version-3 list longer than 300 is
// reported and cut, the legs beyond it read and dropped so that the record stays in step.
std::vector<StrategyOrderRule> ReadLegs(TSectionedBinaryReader& in, TNameForm form, bool bLoss, bool& bFixed) {
  const std::uint16_t count = in.Word();
  if (form == TNameForm::Utf16 && count > c_nMaxLegs) {
    TExceptionObject::SilentException(nullptr,
                                      fmt::format("SpecialOrderUtils.LoadStrategyFromStreamV3 : nCount={}", count));
  }
  std::vector<StrategyOrderRule> legs;
  for (std::uint16_t i = 0; i < count; ++i) {
    StrategyOrderRule leg = ReadLeg(in);
    // The name has to be read before the limit is tested, since a dropped leg still has its name
    // in the file. With a count of 302, legs 0 to 299 are kept, while 300 and 301 are consumed and
    // neither normalised nor counted as a fix.
    if (bLoss) leg.strStopRule = ReadName(in, form);
    if (form == TNameForm::Utf16 && i >= c_nMaxLegs) continue;
    // The call stands left of the || on purpose: with bFixed first, short-circuiting would skip
    // the normalising of later legs once one had been changed.
    bFixed = (bLoss ? NormaliseLossLeg(leg) : NormaliseGainLeg(leg)) || bFixed;
    legs.push_back(std::move(leg));
  }
  return legs;
}

StrategyDefinitionRec ReadDefinition(TSectionedBinaryReader& in, TNameForm form, bool& bFixed) {
  StrategyDefinitionRec definition;
  // The file holds no ID, so -1 marks a definition that has not been given one here.
  definition.nStrategyID = -1;
  definition.strName = ReadName(in, form);
  definition.lstProfitRules = ReadLegs(in, form, false, bFixed);
  definition.lstLossRules = ReadLegs(in, form, true, bFixed);
  definition.bEnabledGain = in.Boolean();
  definition.bEnabledLoss = in.Boolean();
  definition.bEnableHour = in.Boolean();
  definition.dtHourClose = in.DateTime();
  return definition;
}

StopDefinitionRec ReadStop(TSectionedBinaryReader& in, std::uint8_t nVersion) {
  StopDefinitionRec stop;
  stop.strName = nVersion == 3 ? in.String() : in.Text(c_NameIn);
  StopOrderRule& rule = stop.StopRule;
  rule.bEnabledBreak = in.Boolean();
  rule.bEnabledTrail = in.Boolean();
  // Up to version 3 these five values are 32-bit integers, 20 bytes in all; from version 4 they
  // are doubles and take 40.
  for (double* value :
       {&rule.dBreakTrigger, &rule.dBreakOffset, &rule.dTrailTrigger, &rule.dTrailOffset, &rule.dTrailFreq}) {
    *value = nVersion >= 4 ? in.Double() : in.Int32();
  }
  // Older records have no byte for this, and reading one would shift everything after it.
  rule.PriceAdjust = nVersion >= 4 ? PriceAdjustType{in.Byte()} : PriceAdjustType::paTick;
  return stop;
}

std::vector<StopDefinitionRec> ReadStops(TSectionedBinaryReader& in, std::uint8_t nVersion) {
  const std::uint16_t count = in.Word();
  std::vector<StopDefinitionRec> stops;
  for (std::uint16_t i = 0; i < count; ++i) stops.push_back(ReadStop(in, nVersion));
  return stops;
}

}  // namespace

// Not a number fails every comparison, so a leg that holds one is made over.
bool NormaliseGainLeg(StrategyOrderRule& Leg) {
  // A gain leg must be a limit order with both deltas equal and no negative distance. Returns true
  // if the leg had to be changed.
  if (Leg.OrderType == c_otLimit && Leg.dPriceDelta >= 0 && Leg.dStopDelta >= 0 && Leg.dStopOffset >= 0 &&
      Leg.dPriceDelta == Leg.dStopDelta) {
    return false;
  }
  Leg.OrderType = c_otLimit;
  // The price delta wins here: a price delta of -5 with a stop delta of 8 gives 5 for both.
  Leg.dPriceDelta = Leg.dStopDelta = std::fabs(Leg.dPriceDelta);
  Leg.dStopOffset = std::fabs(Leg.dStopOffset);
  return true;
}

bool NormaliseLossLeg(StrategyOrderRule& Leg) {
  if (Leg.OrderType == c_otStopLimit && Leg.dPriceDelta <= 0 && Leg.dStopDelta <= 0 && Leg.dStopOffset >= 0 &&
      Leg.dPriceDelta == Leg.dStopDelta) {
    return false;
  }
  Leg.OrderType = c_otStopLimit;
  // Here the stop delta wins, and the sign is forced negative: a price delta of -5 with a stop
  // delta of 8 gives -8 for both. The offset stays a positive distance.
  Leg.dPriceDelta = Leg.dStopDelta = -std::fabs(Leg.dStopDelta);
  Leg.dStopOffset = std::fabs(Leg.dStopOffset);
  return true;
}

// An empty optional means the load failed, while an empty list is a valid result. bFixed tells the
// caller that some leg read differs from what is on disk, even if its definition was then left
// out.
std::optional<std::vector<StrategyDefinitionRec>> LoadStrategyDefinitionsFile(const std::string& strPath,
                                                                              bool& bFixed) {
  bFixed = false;
  if (!FileExists(strPath)) {
    AppendLogError("TSpecialOrderManagaer.LoadStrategyDefinitionsFile File does not exist={}", strPath);
    return std::nullopt;
  }
  try {
    const TBytes content = ReadFileBytes(strPath);
    if (content.empty()) {
      AppendLogError("TSpecialOrderUtils.LoadStrategyDefinitionsFile Empty file Path={}", strPath);
      return std::nullopt;
    }
    TSectionedBinaryReader in(content);
    const std::uint8_t version = in.Byte();
    if (version > c_nNewestStrategiesVersion) {
      AppendLogError("TSpecialOrderUtils.LoadStrategyDefinitionsFile Version={} Path={}", version, strPath);
      return std::nullopt;
    }
    const TNameForm form = version == 3 ? TNameForm::Utf16 : TNameForm::Bytes;
    const std::uint16_t count = in.Word();
    std::vector<StrategyDefinitionRec> definitions;
    for (std::uint16_t i = 0; i < count; ++i) {
      StrategyDefinitionRec definition = ReadDefinition(in, form, bFixed);
      // The definition has been read in full by now, so skipping it leaves the reader at the next
      // one. This test also makes front() valid below.
      if (definition.lstProfitRules.empty()) continue;
      // The first files knew only distances in ticks.
      if (version <= 1 && definition.lstProfitRules.front().PriceAdjust != PriceAdjustType::paTick) continue;
      definitions.push_back(std::move(definition));
    }
    return definitions;
  } catch (...) {
    AppendLogError("TSpecialOrderManager.LoadStrategyDefinitionsFromFile ERROR={}", CurrentExceptionMessage());
    return std::nullopt;
  }
}

std::optional<std::vector<StopDefinitionRec>> LoadStopDefinitionFile(const std::string& strPath) {
  // Unlike for strategies, a missing file is not logged, and neither is a version that is too new.
  if (!FileExists(strPath)) return std::nullopt;
  try {
    const TBytes content = ReadFileBytes(strPath);
    if (content.empty()) {
      AppendLogError("TSpecialOrderUtils.LoadStopDefinitionFile ERROR=Empty file: {}", strPath);
      return std::nullopt;
    }
    TSectionedBinaryReader in(content);
    const std::uint8_t version = in.Byte();
    if (version > c_nStopsVersion) return std::nullopt;
    if (version != 2) return ReadStops(in, version);
    // Some files that say version 2 hold the layout of version 4.
    try {
      return ReadStops(in, version);
    } catch (...) {
      // Back to just after the version byte, so the count is read again. The failed attempt filled
      // its own list, so none of its records carry over. If this second read throws too, the outer
      // handler logs it.
      in.Seek(1);
      return ReadStops(in, c_nStopsVersion);
    }
  } catch (...) {
    AppendLogError("TSpecialOrderUtils.LoadStopDefinitionFile ERROR={}", CurrentExceptionMessage());
    return std::nullopt;
  }
}

void SaveStrategyDefinitionsFile(const std::string& strPath, std::vector<StrategyDefinitionRec*> lstDefinitions) {
  TByteWriter out;
  out.Byte(c_nStrategiesVersion);
  // Counts and lengths keep their low 16 bits.
  out.Word(static_cast<std::uint16_t>(lstDefinitions.size()));
  for (StrategyDefinitionRec* definition : lstDefinitions) {
    out.Text(definition->strName, c_NameOut);
    out.Word(static_cast<std::uint16_t>(definition->lstProfitRules.size()));
    for (const StrategyOrderRule& leg : definition->lstProfitRules) WriteLeg(out, leg);
    out.Word(static_cast<std::uint16_t>(definition->lstLossRules.size()));
    for (const StrategyOrderRule& leg : definition->lstLossRules) {
      WriteLeg(out, leg);
      out.Text(leg.strStopRule, c_NameOut);
    }
    out.Boolean(definition->bEnabledGain);
    out.Boolean(definition->bEnabledLoss);
    // Must come before the two hour fields are written, so that they are saved as they stand after
    // the check.
    CheckDateTimeStrategyError(*definition);
    out.Boolean(definition->bEnableHour);
    out.DateTime(definition->dtHourClose);
  }
  // An exception while the buffer is being built leaves the existing file untouched. It is not
  // caught here and reaches the caller.
  ReplaceFile(strPath, out.Written());
}

// Writes version 4 whatever version the templates were loaded from, so integer distances from
// older files are stored as doubles from then on.
void SaveStopDefinitionFile(const std::string& strPath, const std::vector<const StopDefinitionRec*>& lstDefinitions) {
  TByteWriter out;
  out.Byte(c_nStopsVersion);
  out.Word(static_cast<std::uint16_t>(lstDefinitions.size()));
  for (const StopDefinitionRec* stop : lstDefinitions) {
    out.Text(stop->strName, c_NameOut);
    const StopOrderRule& rule = stop->StopRule;
    out.Boolean(rule.bEnabledBreak);
    out.Boolean(rule.bEnabledTrail);
    for (const double value :
         {rule.dBreakTrigger, rule.dBreakOffset, rule.dTrailTrigger, rule.dTrailOffset, rule.dTrailFreq}) {
      out.Double(value);
    }
    out.Byte(Ord(rule.PriceAdjust));
  }
  ReplaceFile(strPath, out.Written());
}

}  // namespace velmar
