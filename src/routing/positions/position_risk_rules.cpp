// The user's risk rules of a holder: where they are kept in the registry and how they are read back and repaired, the
// edit lock that starts when a limit is reached, and the warnings that a limit is near.
#include "routing/positions/position_risk_rules.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>

#include "core/guarded.h"
#include "core/process_formats.h"
#include "core/registry_keys.h"
#include "loaders/currency_converter.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "model/market/asset_identifier.h"
#include "platform/number_text.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "routing/positions/position_services.h"
#include "routing/positions/risk_texts.h"
#include "routing/positions/roteamento_basic_asset.h"
#include "routing/positions/roteamento_basic_position.h"

namespace velmar {
namespace {

constexpr TDateTime c_dtDefaultTimeLimit = 17.0 / HoursPerDay;
// The floor that loading puts under the stored lock duration; a shorter one, or none, becomes one
// minute.
constexpr TDateTime c_dtLeastTimeDelayed = OneMinute;

// What a stored value turned out to be.
enum class TStored : std::uint8_t { sAbsent, sUnreadable, sRead };

// The text of a value, whatever its type; nullopt when it is absent or holds no text.
std::optional<std::string> ReadText(const TRegistryKey& key, std::string_view name, TStored* state = nullptr) {
  // A value that cannot be given as text makes ReadString throw. That is caught here, so one bad
  // value falls back alone instead of ending the load of the rules after it.
  std::optional<std::string> text;
  try {
    text = key.ReadString(name);
  } catch (const ERegistryException&) {
    if (state) *state = TStored::sUnreadable;
    return std::nullopt;
  }
  if (state) *state = text ? TStored::sRead : TStored::sAbsent;
  return text;
}

// Flags and counts are decimal texts; a flag is set when its number is not 0.
std::int32_t ReadIntText(const TRegistryKey& key, std::string_view name, std::int32_t fallback) {
  // The fallback serves an absent value, an unreadable one and a text that is no number alike, so
  // "abc" under OperationLimit gives the same as no value at all.
  const auto text = ReadText(key, name);
  if (!text) return fallback;
  return TryStrToInt(Trim(*text)).value_or(fallback);
}

bool ReadFlag(const TRegistryKey& key, std::string_view name, bool fallback) {
  // The fallback travels as 1 or 0, so that a text that is no number ends at the fallback too and
  // not at false.
  return ReadIntText(key, name, fallback ? 1 : 0) != 0;
}

// Money is kept with a decimal comma, and may carry dots between thousands.
double ParseMoneyText(std::string_view text) {
  // Dots go before parsing: "1.234,56" becomes "1234,56" and reads as 1234.56. A text that still
  // does not parse gives 0, not a fallback.
  std::string digits;
  for (const char c : text) {
    if (c != '.') digits += c;
  }
  return TryStrToFloat(Trim(digits), PtBRFormatSettings()).value_or(0);
}

double ReadMoney(const TRegistryKey& key, std::string_view name, double fallback, TStored* state = nullptr) {
  const auto text = ReadText(key, name, state);
  // The fallback is only for an absent or unreadable value. A text that is no amount gives 0,
  // which the check for a usable limit in ReadControlRiskValues then turns into a rule that is
  // off.
  return text ? ParseMoneyText(*text) : fallback;
}

// A date-time or double stored as its 8 bytes. Eight bytes that hold no finite number are as unreadable as a value of
// another size: no time or amount can be made of them.
std::optional<double> ReadBinaryDouble(const TRegistryKey& key, std::string_view name, TStored& state) {
  std::optional<double> value;
  try {
    value = key.ReadDouble(name);
  } catch (const ERegistryException&) {
    state = TStored::sUnreadable;
    return std::nullopt;
  }
  if (value && !std::isfinite(*value)) {
    state = TStored::sUnreadable;
    return std::nullopt;
  }
  state = value ? TStored::sRead : TStored::sAbsent;
  return value;
}

// For values where absent and unreadable lead to the same default; a caller that repairs the
// registry needs the form with the state.
std::optional<double> ReadBinaryDouble(const TRegistryKey& key, std::string_view name) {
  TStored state{};
  return ReadBinaryDouble(key, name, state);
}

void WriteFlag(const TRegistryKey& key, std::string_view name, bool value) { key.WriteString(name, value ? "1" : "0"); }
void WriteIntText(const TRegistryKey& key, std::string_view name, std::int32_t value) {
  key.WriteString(name, std::to_string(value));
}
// Must use the format that ParseMoneyText expects. Written with a decimal dot, 12.5 would lose the
// dot on the way back and be read as 125.
void WriteMoney(const TRegistryKey& key, std::string_view name, double value) {
  key.WriteString(name, FloatToStr(value, PtBRFormatSettings()));
}

// Times compared to the millisecond, the way the lock times are meant.
std::int64_t WholeMs(TDateTime value) { return DateTimeToMilliseconds(value); }
// Strictly later: at the very millisecond of the moment it has not passed yet. Date-times are
// fractions of a day in a double, so comparing them raw would let rounding below a millisecond
// decide.
bool HasPassed(TDateTime clock, TDateTime moment) { return WholeMs(clock) > WholeMs(moment); }

TDateTime LocalToKrovan(const IPositionServices& Services, TDateTime local) {
  return Services.ConvertLocalToKrovanTime(local);
}

TDateTime KrovanToLocal(const IPositionServices& Services, TDateTime server) {
  return Services.ConvertKrovanToLocalTime(server);
}

std::string AssetSenderText(std::string_view where, TRoteamentoBasicAsset* Sender, const TAccountDescription& desc) {
  if (!Sender) return fmt::format("TRoteamentoBasicPosition.{} : Sender Is Not RoteamentoBasicAssetU", where);
  return fmt::format("TRoteamentoBasicPosition.{} : AssetID={} AccountDesc={}", where, Sender->AssetID().ToFileName(),
                     desc.ToString());
}

}  // namespace

// Storage.

void TPositionRiskRules::LoadControlRisk() {
  // Only the read depends on the path. With an empty path the lambda returns, and the rules
  // already in memory are still validated, unlocked and published by the steps below.
  GuardedLog("TRoteamentoBasicPosition.LoadControlRisk : Error=", [&] {
    const std::string readPath = m_Position.GetPathControlRisk(true);
    if (readPath.empty()) return;
    ReadControlRiskValues(TRegistryKey(RegistryKeys().strRoteamento), TRegistryKey(readPath));
  });
  m_crLocalRiskCfg.wpWarnProximity.ResetDefault();
  m_crLocalRiskCfg.CheckAndValidateValues();
  // Needs the ControlTime and HasWarnRisk just read. It runs before the refresh, so that a lock
  // left from an earlier day is gone when the rest of the position takes up the rules.
  UpdateControlRiskUnblock(false);
  m_Position.RefreshRiskConfig();

  if (AppendLogRotOptional.Enabled()) {
    std::string blockedBy;
    GuardedLog("TRoteamentoBasicPosition.LoadControlRisk : Error=", [&] {
      const std::string path = m_Position.GetPathControlRisk(false);
      if (!path.empty()) blockedBy = ReadText(TRegistryKey(path), "BlockedBy").value_or("");
    });
    AppendLogRotOptional("TRoteamentoBasicPosition.LoadControlRisk : Account={} BlockedBy={} {}",
                         m_Position.GetAccDesc().ToString(), blockedBy, m_crLocalRiskCfg.ToString());
  }
  // Stays last, because it may save. SaveControlRisk writes the whole rule set from memory, and
  // before the read that would replace the stored rules with whatever memory held.
  CheckControlRiskDateLimit();
}

// Fills the rules through a chain of defaults: the account's value, else the one in Legacy, else a
// constant. With no LossPosition in the account and "250,00" in Legacy the limit is 250; with
// neither it is 100.
void TPositionRiskRules::ReadControlRiskValues(const TRegistryKey& Legacy, const TRegistryKey& Account) {
  TControlRisk& r = m_crLocalRiskCfg;
  // The values of older versions, kept in the routing key, are the defaults of the account's own.
  const bool legacyMarketBelow = ReadFlag(Legacy, "BlockMarketBelow", false);
  const bool legacyLoss = ReadFlag(Legacy, "BlockLossPosition", false);
  const bool legacyGain = ReadFlag(Legacy, "BlockGainPosition", false);
  const bool legacyDrawDown = ReadFlag(Legacy, "BlockDrawDown", false);
  const bool legacyConsecutive = ReadFlag(Legacy, "BlockConsecutiveLosses", false);
  const bool legacyOperation = ReadFlag(Legacy, "BlockOperationLimit", false);
  const bool legacyTime = ReadFlag(Legacy, "BlockTimeLimit", false);
  const double legacyLossLimit = ParseMoneyText(ReadText(Legacy, "LossPosition").value_or("100"));
  const double legacyGainLimit = ParseMoneyText(ReadText(Legacy, "GainPosition").value_or("100"));
  const double legacyDrawDownLimit = ParseMoneyText(ReadText(Legacy, "DrawDown").value_or("100"));
  const std::int32_t legacyConsecutiveCount = ReadIntText(Legacy, "ConsecutiveLosses", 3);
  const std::int32_t legacyOperationCount = ReadIntText(Legacy, "OperationLimit", 5);

  r.bBlockMarketBelow = ReadFlag(Account, "BlockMarketBelow", legacyMarketBelow);
  r.bBlockLossPosition = ReadFlag(Account, "BlockLossPosition", legacyLoss);
  r.bBlockGainPosition = ReadFlag(Account, "BlockGainPosition", legacyGain);
  r.dLossPosition = ReadMoney(Account, "LossPosition", legacyLossLimit);
  r.dGainPosition = ReadMoney(Account, "GainPosition", legacyGainLimit);
  r.bBlockDrawDown = ReadFlag(Account, "BlockDrawDown", legacyDrawDown);
  r.dDrawDown = ReadMoney(Account, "DrawDown", legacyDrawDownLimit);
  // A rule that is off, or has no usable limit, is off with its default limit.
  const auto settle = [](bool& enabled, auto& limit, bool usable, auto fallback) {
    // A loss rule stored as on with limit 0 comes out as off with 100, so code that finds a rule
    // on can count on a limit that passed its check. A limit of 250 whose flag is off is loaded as
    // 100 too, and the next save stores that 100.
    if (enabled && usable) return;
    enabled = false;
    limit = fallback;
  };
  settle(r.bBlockLossPosition, r.dLossPosition, r.dLossPosition > 0, 100.0);
  settle(r.bBlockGainPosition, r.dGainPosition, r.dGainPosition > 0, 100.0);
  settle(r.bBlockDrawDown, r.dDrawDown, r.dDrawDown != 0, 100.0);

  r.bBlockConsecutiveLosses = ReadFlag(Account, "BlockConsecutiveLosses", legacyConsecutive);
  r.nConsecutiveLosses = ReadIntText(Account, "ConsecutiveLosses", legacyConsecutiveCount);
  settle(r.bBlockConsecutiveLosses, r.nConsecutiveLosses, r.nConsecutiveLosses != 0, 3);
  r.bBlockOperationLimit = ReadFlag(Account, "BlockOperationLimit", legacyOperation);
  r.nOperationLimit = ReadIntText(Account, "OperationLimit", legacyOperationCount);
  settle(r.bBlockOperationLimit, r.nOperationLimit, r.nOperationLimit != 0, 5);
  r.bBlockTimeLimit = ReadFlag(Account, "BlockTimeLimit", legacyTime);

  TStored state{};
  const auto timeLimit = ReadBinaryDouble(Account, "TimeLimitV2", state);
  r.dtTimeLimit = timeLimit.value_or(c_dtDefaultTimeLimit);
  // Only an unreadable value is repaired in the registry; an absent one just takes 17:00 in
  // memory. The repair goes to the path used for writing, which GetPathControlRisk gives for
  // false, and is skipped when that is empty.
  if (state == TStored::sUnreadable) {
    const std::string path = m_Position.GetPathControlRisk(false);
    if (!path.empty()) TRegistryKey(path).WriteDouble("TimeLimitV2", c_dtDefaultTimeLimit);
  }

  // Read before TimeDelayed, whose meaning depends on it.
  r.TypeEdit = static_cast<TTypeEditRisk>(ReadIntText(Account, "TypeEdit", 0));
  r.bShowPositions = ReadFlag(Account, "ShowPosition", true);
  r.bNotifyProximity = ReadFlag(Account, "NotifyProximity", false);
  const auto delayed = ReadBinaryDouble(Account, "TimeDelayed");
  // A stored delay counts only when the edit type can lock. Then 30 seconds are raised to one
  // minute and two hours stay; with terCanEdit the result is one minute whatever is stored.
  r.dtTimeDelayed = r.TypeEdit != TTypeEditRisk::terCanEdit && delayed ? std::max(*delayed, c_dtLeastTimeDelayed)
                                                                       : c_dtLeastTimeDelayed;

  // 0 stands for no lock throughout this class, so an absent or unreadable time means that none is
  // running.
  r.dtControlTime = ReadBinaryDouble(Account, "ControlTime").value_or(0);
  // Set once the day's lock has run out, so that its end is handled a single time.
  m_HasWarnRisk = ReadFlag(Account, "HasWarnRisk", false);
  r.dtLastUpdate = ReadBinaryDouble(Account, "LastUpdate").value_or(0);
  r.strRiskCurrency = ReadText(Account, "RiskCurrency").value_or("BRL");
  r.bEnableBatchQty = ReadFlag(Account, "EnableBatchQty", false);
  r.bEnableBatchPos = ReadFlag(Account, "EnableBatchPos", false);
  r.dBatchQty = ReadMoney(Account, "BatchQty", 100'000);
  r.dBatchPos = ReadMoney(Account, "BatchPos", 100'000);
}

// Writes the rules in the forms that ReadControlRiskValues reads: flags and counts as decimal
// text, money with a comma, times as doubles. A new rule needs its line in both methods under the
// same name, or it is lost at the next load.
void TPositionRiskRules::SaveControlRisk() {
  const TControlRisk& r = m_crLocalRiskCfg;
  GuardedSilent("TRoteamentoBasicPosition.SaveControlRisk : Error=", [&] {
    const std::string path = m_Position.GetPathControlRisk(false);
    if (path.empty()) return;
    const TRegistryKey key(path);
    WriteFlag(key, "BlockMarketBelow", r.bBlockMarketBelow);
    WriteFlag(key, "BlockLossPosition", r.bBlockLossPosition);
    WriteFlag(key, "BlockGainPosition", r.bBlockGainPosition);
    WriteMoney(key, "LossPosition", r.dLossPosition);
    WriteMoney(key, "GainPosition", r.dGainPosition);
    WriteFlag(key, "BlockDrawDown", r.bBlockDrawDown);
    WriteMoney(key, "DrawDown", r.dDrawDown);
    WriteFlag(key, "BlockConsecutiveLosses", r.bBlockConsecutiveLosses);
    WriteIntText(key, "ConsecutiveLosses", r.nConsecutiveLosses);
    WriteFlag(key, "BlockOperationLimit", r.bBlockOperationLimit);
    WriteIntText(key, "OperationLimit", r.nOperationLimit);
    WriteFlag(key, "BlockTimeLimit", r.bBlockTimeLimit);
    key.WriteDouble("TimeLimitV2", r.dtTimeLimit);
    WriteIntText(key, "TypeEdit", static_cast<std::int32_t>(r.TypeEdit));
    WriteFlag(key, "ShowPosition", r.bShowPositions);
    key.WriteDouble("TimeDelayed", r.dtTimeDelayed);
    key.WriteDouble("ControlTime", r.dtControlTime);
    WriteFlag(key, "HasWarnRisk", m_HasWarnRisk);
    key.WriteDouble("LastUpdate", r.dtLastUpdate);
    key.WriteString("RiskCurrency", r.strRiskCurrency);
    WriteFlag(key, "EnableBatchQty", r.bEnableBatchQty);
    WriteFlag(key, "EnableBatchPos", r.bEnableBatchPos);
    WriteMoney(key, "BatchQty", r.dBatchQty);
    WriteMoney(key, "BatchPos", r.dBatchPos);
    WriteFlag(key, "NotifyProximity", r.bNotifyProximity);
  });

  // This end time is only for the statistic: it tells how long a lock begun now would last. Saving
  // starts no lock and leaves dtControlTime as it is.
  const TDateTime clock = RiskServerClock();
  const TDateTime endOfDay = EndOfServerDay(clock);
  const TDateTime lockEnd =
      r.TypeEdit == TTypeEditRisk::terBlockUntilEndDay ? endOfDay : std::min(endOfDay, clock + TimeOf(r.dtTimeDelayed));
  const TAccountDescription desc = m_Position.GetAccDesc();
  AppendLogRoteamento("TRoteamentoBasicPosition.SaveControlRisk: BrokerID={} Conta={} | {}", desc.nCorretoraID,
                      desc.strAccountID, r.ToString());
  SendStatistic(TVelmarStatisticType::stRiskTimerSet, FormatDateTime("hh:nn:ss", lockEnd), ToString(r.TypeEdit));
}

// Asks whether a rule is switched on, not whether values exist: a key that holds only limits gives
// false. ShowPosition, which loading takes as true when absent, counts here only when it is stored
// as set.
bool TPositionRiskRules::HasControlRiskInRegister() const {
  bool found = false;
  GuardedLog("TRoteamentoBasicPosition.HasControlRiskInRegister : Error=", [&] {
    const std::string path = m_Position.GetPathControlRisk(true);
    if (path.empty()) return;
    const TRegistryKey key(path);
    for (const std::string_view name :
         {"BlockMarketBelow", "BlockLossPosition", "BlockGainPosition", "BlockDrawDown", "BlockConsecutiveLosses",
          "BlockOperationLimit", "BlockTimeLimit", "NotifyProximity", "ShowPosition", "HasWarnRisk"}) {
      if (ReadFlag(key, name, false)) {
        found = true;
        return;
      }
    }
  });
  return found;
}

// Keeps the time limit from lying before 01:00 local time, expressed as a server time of day. If
// the server is two hours ahead, that is 03:00: a stored 02:30 is raised to 03:00, and 17:00
// stays.
void TPositionRiskRules::CheckControlRiskDateLimit() {
  // The conversion gets a full date-time of today, not a bare time. The milliseconds are then
  // cleared on both sides, so that a rounding remainder cannot trigger a save.
  const TDateTime local = DateOf(Now()) + EncodeTime(1, 0, 0, 0);
  const TDateTime limit = RecodeMilliSecond(TimeOf(LocalToKrovan(m_Position.Services(), local)), 0);
  if (limit <= RecodeMilliSecond(TimeOf(m_crLocalRiskCfg.dtTimeLimit), 0)) return;
  // Memory first, since SaveControlRisk writes from it; the server's copy of the rules is sent
  // after that.
  m_crLocalRiskCfg.dtTimeLimit = limit;
  SaveControlRisk();
  m_Position.ServerRisk().SendServerRiskCreate();
  AppendLogRoteamento("TRoteamentoBasicPosition.CheckControlRiskDateLimit InvalidTime NewLimit={}", TimeToStr(limit));
}

// Stores the values it is given, not those in memory. UpdateControlRiskUnblock relies on this when
// a lock runs out: the registry gets 0 and false while memory keeps the end time and a set flag.
void TPositionRiskRules::WriteLockState(TDateTime dtControlTime, bool bHasWarnRisk, bool bDeleteBlockedBy) const {
  GuardedLog("TRoteamentoBasicPosition.WriteLockState : Error=", [&] {
    const std::string path = m_Position.GetPathControlRisk(false);
    if (path.empty()) return;
    const TRegistryKey key(path);
    key.WriteDouble("ControlTime", dtControlTime);
    WriteFlag(key, "HasWarnRisk", bHasWarnRisk);
    if (bDeleteBlockedBy) key.DeleteValue("BlockedBy");
  });
}

// The edit lock.

void TPositionRiskRules::UpdateControlRisk() {
  // Clears a lock of an earlier day first; its dtControlTime would otherwise end this method below
  // and no lock could begin today.
  UpdateControlRiskUnblock(false);
  TControlRisk& r = m_crLocalRiskCfg;
  // A lock that ran out today still has its end time in memory, so this test also keeps a second
  // lock from starting on the same day.
  if (r.TypeEdit == TTypeEditRisk::terCanEdit || r.dtControlTime != 0) return;

  double value = -1.0;
  std::int32_t reason = risk_reason::None;
  std::string message;
  const TControlRisk rules = r;
  const TAssetIdentifier noAsset;
  // Asks about no order at all: an empty asset, an unknown side, and quantity and price left at 0,
  // so that the account's rules decide. An admission means that no limit is reached and no lock
  // begins; a refusal fills in value, reason and message for the steps below.
  if (m_Position.Admission().CanSendOrderControlRisk(
          {.AssetID = noAsset, .Side = static_cast<std::uint8_t>(TOrderSide::bosUnknown)}, value, reason, rules,
          message)) {
    return;
  }

  const TDateTime clock = RiskServerClock();
  const TDateTime endOfDay = EndOfServerDay(clock);
  TDateTime lockEnd = endOfDay;
  if (r.TypeEdit != TTypeEditRisk::terBlockUntilEndDay) {
    // For the time rule the lock counts from the limit, not from when it was noticed. With a limit
    // of 17:00 and a delay of two hours, a check at 17:40 locks until 19:00. For the other rules
    // the delay starts at the clock, which gives 19:40.
    lockEnd = reason == risk_reason::Time
                  ? std::min(endOfDay, DateOf(clock) + TimeOf(r.dtTimeLimit) + TimeOf(r.dtTimeDelayed))
                  : std::min(endOfDay, clock + TimeOf(r.dtTimeDelayed));
  }
  r.dtControlTime = lockEnd;

  // Counts need no conversion; money is shown in the view currency and kept in the risk currency.
  TCurrencyConverter* converter = g_CurrencyConverter;
  const std::string view = ViewCurrencySymbol(m_Position.Settings());
  // An empty risk currency or one equal to the view currency leaves the amount as it is.
  // Otherwise, at a rate of 5, a blocked value of 200 is stored as 1000. The two counts must stay
  // out: multiplied by a rate, three losses would be stored as fifteen.
  if (converter && reason != risk_reason::ConsecutiveLosses && reason != risk_reason::OperationLimit &&
      !r.strRiskCurrency.empty() && r.strRiskCurrency != view) {
    value *=
        converter
            ->GetConversionRate(
                {.strSource = ViewCurrencyCode(m_Position.Settings()), .strDest = r.strRiskCurrency, .nExchange = 79})
            .dRate;
  }

  // The reason is stored together with the end time, so it survives a restart; LoadControlRisk
  // puts BlockedBy into its log line.
  GuardedLog("TRoteamentoBasicPosition.UpdateControlRisk : Error=", [&] {
    const std::string path = m_Position.GetPathControlRisk(false);
    if (path.empty()) return;
    const TRegistryKey key(path);
    key.WriteDouble("ControlTime", r.dtControlTime);
    key.WriteString("BlockedBy", message);
    WriteIntText(key, "IndexBlockedBy", reason);
    key.WriteDouble("BlockedValue", value);
  });

  const TAccountDescription desc = m_Position.GetAccDesc();
  // Happens with the time rule when the check comes late: limit 17:00, delay two hours, clock
  // 19:30 gives an end at 19:00. That lock is already over, so it is marked as run out and no
  // statistic is sent for it.
  if (lockEnd < clock) {
    m_HasWarnRisk = true;
  } else {
    std::string account;
    m_Position.Services().AccountDisplayName(desc, account);
    SendStatistic(TVelmarStatisticType::stRiskTimerBlock, FormatDateTime("hh:nn:ss", lockEnd), ToString(r.TypeEdit),
                  account + " " + message);
  }
  AppendLogRoteamento(
      "TRoteamentoBasicPosition.UpdateControlRisk : Bloqueado : {} ControlTime={} Clock={} Message={} HasWarnRisk={}",
      desc.ToString(), DateTimeToStr(r.dtControlTime), DateTimeToStr(clock), message, BoolToStr(m_HasWarnRisk));
}

// Checks the whole account again; the asset that called serves only the log line, so a null Sender
// is fine.
void TPositionRiskRules::UpdateControlRiskCallBack(TRoteamentoBasicAsset* Sender) {
  UpdateControlRisk();
  AppendLogVelmar(AssetSenderText("UpdateControlRiskCallBack", Sender, m_Position.GetAccDesc()));
}

// Handles two ends of a lock. One that runs out during its own day, say at 11:00, is marked once
// in m_HasWarnRisk and cleared in the registry, but dtControlTime stays in memory. One from an
// earlier day is cleared everywhere, which lets warnings and locks begin afresh.
void TPositionRiskRules::UpdateControlRiskUnblock(bool a_bDateChanged) {
  TControlRisk& r = m_crLocalRiskCfg;
  if (r.dtControlTime == 0) return;
  const TDateTime clock = RiskServerClock();
  const bool fromEarlierDay = DateOf(r.dtControlTime) < DateOf(clock);
  // m_HasWarnRisk makes this run once for a lock, however often the method is called. A lock of an
  // earlier day is reported as ended only at a change of date; otherwise it goes straight to the
  // clearing below.
  if (!m_HasWarnRisk && (a_bDateChanged || !fromEarlierDay) && HasPassed(clock, r.dtControlTime)) {
    AppendLogRoteamento("TRoteamentoBasicPosition.UpdateControlRiskUnblock : Desbloqueado {}",
                        m_Position.GetAccDesc().ToString());
    m_HasWarnRisk = true;
    WriteLockState(0.0, false, false);
  }
  // Uses the value taken before the block above, and comes second because it must undo the flag
  // that the block may just have set.
  if (fromEarlierDay) {
    AppendLogRoteamento("TRoteamentoBasicPosition.UpdateControlRiskUnblock : Clear ");
    m_HasWarnRisk = false;
    r.dtControlTime = 0;
    r.wpWarnProximity.ResetDefault();
    WriteLockState(0.0, false, true);
  }
}

// The unlock step goes first, as it needs the old end time to report the end of the lock. The
// reset then runs whatever that step did: it returns early without a lock and keeps one that does
// not end on an earlier day.
void TPositionRiskRules::DateChanged() {
  UpdateControlRiskUnblock(true);
  m_HasWarnRisk = false;
  m_crLocalRiskCfg.dtControlTime = 0;
  m_crLocalRiskCfg.wpWarnProximity.ResetDefault();
  WriteLockState(0.0, false, true);
}

// True from the start of a lock up to and including its last millisecond: one that ends at
// 11:00:00.000 still blocks then and is over at 11:00:00.001. The end time kept in memory
// afterwards does not block, because the clock is compared too.
bool TPositionRiskRules::IsBlockedCountdown(bool a_bEditor) const {
  const TDateTime controlTime = m_crLocalRiskCfg.dtControlTime;
  if (controlTime == 0) return false;
  const TDateTime clock = RiskServerClock();
  return !HasPassed(clock, controlTime) || (clock == 0 && a_bEditor);
}

// Proximity warnings.

bool TPositionRiskRules::CanEvaluateProximity() const {
  // A set dtControlTime lets the check through even with notices off, but
  // FunctionEvaluateControlRiskProximit then returns at once, which leaves only the time limit to
  // be looked at.
  return !m_Position.ServerRisk().ServerRiskActive() &&
         (m_crLocalRiskCfg.dtControlTime != 0 || m_crLocalRiskCfg.bNotifyProximity);
}

void TPositionRiskRules::EvaluateControlRiskProximit() {
  // Every quote of a held asset comes here, so most calls end at once.
  if (!CanEvaluateProximity()) return;
  std::string message;
  // The time limit gets its turn only when no other rule gave a warning, so one call marks at most
  // one rule as warned.
  if (!FunctionEvaluateControlRiskProximit(message, m_crLocalRiskCfg)) EvaluateControlRiskProximitTime();
}

void TPositionRiskRules::EvaluateControlRiskProximitTime() {
  if (!CanEvaluateProximity()) return;
  std::string message;
  if (FunctionEvaluateControlRiskProximitTime(message, m_crLocalRiskCfg)) {
    // Set here because the function above takes the rules as const; the checks of the other rules
    // set their flags themselves.
    m_crLocalRiskCfg.wpWarnProximity.bTimeLimit = true;
  }
}

// Tests the rules in a fixed order and returns at the first that is near its limit, with its text.
// The flag set in wpWarnProximity keeps that rule quiet until ResetDefault, so a second rule that
// is near is reported by the next call. The flags belong to the rules passed in, which are
// therefore not const.
bool TPositionRiskRules::FunctionEvaluateControlRiskProximit(std::string& strMessage, TControlRisk& aControlRisk) {
  strMessage.clear();
  // Once a lock was set today a limit has been reached, and a warning that one is near would come
  // too late.
  if (aControlRisk.dtControlTime != 0) return false;
  TWarnProximity& warned = aControlRisk.wpWarnProximity;
  const std::string currency = TRoteamentoBasicPosition::GetRiskCurrencyViewString(aControlRisk.strRiskCurrency);

  if (m_Position.HasAnyOpenPosition()) {
    double total = 0;
    // The day's result is worked out only if a money rule needs it, since this runs for every
    // quote.
    if (aControlRisk.bBlockLossPosition || aControlRisk.bBlockGainPosition || aControlRisk.bBlockDrawDown) {
      double result = 0, resultRS = 0, points = 0, percent = 0, pips = 0;
      const TWaitingPositionEvent waiting = [this](TRoteamentoBasicAsset* Sender) {
        EvaluateControlRiskProximitCallBack(Sender);
      };
      // The event handed over leads back into this evaluation through the callback. Without an
      // answer total stays 0, which meets neither the loss nor the gain test.
      if (m_Position.GetDailyRiskResult(waiting, result, resultRS, points, percent, pips, TPositionType::ptUndefined)) {
        total = resultRS;
      }
    }
    const double loss = aControlRisk.dLossPosition;
    // The band runs from 85 percent of the limit up to, but not including, the limit. With 1000, a
    // total of -850 or -999 warns; -1000 does not, as the limit is then reached and no longer
    // near.
    if (!warned.bLossPosition && aControlRisk.bBlockLossPosition && total < 0 && 0.85 * loss <= std::fabs(total) &&
        std::fabs(total) < loss) {
      warned.bLossPosition = true;
      strMessage = Format(RiskText("WarnBlockedByLoss"), currency, RiskMoneyText(loss), currency,
                          RiskMoneyText(std::fabs(total)));
      return true;
    }
    const double gain = aControlRisk.dGainPosition;
    // The same band on the winning side: for a limit of 300 it begins at 255 and ends just below
    // 300.
    if (!warned.bGainPosition && aControlRisk.bBlockGainPosition && total > 0 && 0.85 * gain <= total && total < gain) {
      warned.bGainPosition = true;
      strMessage = Format(RiskText("WarnBlockedByGain"), currency, RiskMoneyText(gain), currency, RiskMoneyText(total));
      return true;
    }
    // The distance of the day's total from its peak. With a peak of 500 and a total of -400 the
    // fall is 900, which warns for a limit of 1000 although the loss itself is only 400. Without a
    // valid peak there is nothing to measure from.
    const double fall = std::fabs(m_Position.MaxTotal() - total);
    const double drawDown = aControlRisk.dDrawDown;
    if (!warned.bDrawDown && aControlRisk.bBlockDrawDown && m_Position.MaxTotalIsValid() && 0.85 * drawDown <= fall &&
        fall < drawDown) {
      warned.bDrawDown = true;
      strMessage =
          Format(RiskText("WarnBlockedByDrawDown"), currency, RiskMoneyText(drawDown), currency, RiskMoneyText(fall));
      return true;
    }
  }
  // The counts stand outside the block for open positions, because they hold when everything is
  // closed too. The warning comes exactly one step before the limit: at two losses for a limit of
  // three.
  if (!warned.bConsecutiveLosses && aControlRisk.bBlockConsecutiveLosses &&
      m_Position.ConsecutiveLoss() == aControlRisk.nConsecutiveLosses - 1) {
    warned.bConsecutiveLosses = true;
    strMessage = Format(RiskText("WarnBlockedByConsecutiveLosses"), RiskCountText(aControlRisk.nConsecutiveLosses),
                        RiskMoneyText(m_Position.ConsecutiveLoss()));
    return true;
  }
  // Likewise one trade before the limit: for a limit of 5 it comes when four are counted.
  if (!warned.bOperationLimit && aControlRisk.bBlockOperationLimit &&
      m_Position.TotalNumberTrades() == aControlRisk.nOperationLimit - 1) {
    warned.bOperationLimit = true;
    strMessage = Format(RiskText("WarnBlockedByOperationLimit"), RiskCountText(aControlRisk.nOperationLimit),
                        RiskCountText(m_Position.TotalNumberTrades()));
    return true;
  }
  return false;
}

// Changes no state, so it can be asked repeatedly; a caller that wants a single warning must set
// bTimeLimit itself.
bool TPositionRiskRules::FunctionEvaluateControlRiskProximitTime(std::string& a_strMessage,
                                                                 const TControlRisk& a_ControlRisk) const {
  a_strMessage.clear();
  if (!a_ControlRisk.bBlockTimeLimit || a_ControlRisk.wpWarnProximity.bTimeLimit) return false;
  const TDateTime clock = RiskServerClock();
  const std::int64_t now = MilliSecondOfTheDay(clock);
  const std::int64_t limit = MilliSecondOfTheDay(a_ControlRisk.dtTimeLimit);
  // 300'000 ms are five minutes, with both ends excluded. For a limit of 17:00 the warning can
  // come after 16:55:00.000 and before 17:00:00.000; at the limit itself the rule applies and no
  // warning is due.
  if (!(limit > now && limit < now + 300'000)) return false;
  // The limit is a time of day, but the conversion to local time works on a moment, so the
  // server's current date is put in front. The comparison above stays in server time; only the
  // text shows local times.
  const TDateTime limitMoment = DateOf(clock) + TimeOf(a_ControlRisk.dtTimeLimit);
  a_strMessage = Format(RiskText("WarnBlockedByTime"), RiskTimeText(KrovanToLocal(m_Position.Services(), limitMoment)),
                        RiskTimeText(KrovanToLocal(m_Position.Services(), clock)));
  return true;
}

// Goes through the full evaluation, including the test whether warnings are wanted at all, as the
// rules may have changed since the result was asked for.
void TPositionRiskRules::EvaluateControlRiskProximitCallBack(TRoteamentoBasicAsset* Sender) {
  EvaluateControlRiskProximit();
  AppendLogVelmar(AssetSenderText("EvaluateControlRiskProximitCallBack", Sender, m_Position.GetAccDesc()));
}

}  // namespace velmar
