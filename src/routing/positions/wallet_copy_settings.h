// How a copy wallet copies: the limits of its losses, gains and drawdowns, its margins and operating hours, the
// multiplier, how entries and exits are sent, and the largest spread it takes. A record of the wallet's definition
// sets them, and a wallet that stops being a copy clears them, but for the spread. Part of the wallet that owns it, on
// the connector thread.
#pragma once

#include <cstdint>

#include "model/routing/wallet_enums.h"
#include "model/routing/wallet_records.h"
#include "platform/date_time.h"

namespace velmar {

// Plain storage with two ways in: TakeCopyFields replaces the settings as a block, and the setters
// change one value each. The last writer wins, so a value given through a setter lasts until the
// next record or reset. Nothing here enforces a limit or tells anyone of a change; code that reads
// the getters has to do both.
class TWalletCopySettings {
 public:
  // A new object holds the same values that ResetCopyFields leaves, with the maximum-spread check
  // off.
  TWalletCopySettings() = default;
  // One wallet owns one set of settings. Copying is deleted, so code that needs the values
  // elsewhere must read them through the getters.
  TWalletCopySettings(const TWalletCopySettings&) = delete;
  TWalletCopySettings& operator=(const TWalletCopySettings&) = delete;

  // Exits are always copied at market.
  void TakeCopyFields(const TNewWallet& PWallet);
  // Does not touch the maximum-spread members, so MaxSpreadEnabled() may still be true after it.
  void ResetCopyFields();

  // Test for -1 before comparing a loss with this value, since -1 stands for no limit set and is
  // no amount.
  double TotalLossLimit() const { return m_dTotalLossLimit; }
  // Like the other setters, it stores the value as given: no range check, no notification.
  void SetTotalLossLimit(double Value) { m_dTotalLossLimit = Value; }
  double DailyLossLimit() const { return m_dDailyLossLimit; }
  void SetDailyLossLimit(double Value) { m_dDailyLossLimit = Value; }
  double MonthlyLossLimit() const { return m_dMonthlyLossLimit; }
  void SetMonthlyLossLimit(double Value) { m_dMonthlyLossLimit = Value; }
  double DailyGainLimit() const { return m_dDailyGainLimit; }
  void SetDailyGainLimit(double Value) { m_dDailyGainLimit = Value; }
  double DailyDrawdown() const { return m_dDailyDrawdown; }
  void SetDailyDrawdown(double Value) { m_dDailyDrawdown = Value; }
  double MonthlyDrawdown() const { return m_dMonthlyDrawdown; }
  void SetMonthlyDrawdown(double Value) { m_dMonthlyDrawdown = Value; }
  double FinancialTotal() const { return m_dFinancialTotal; }
  void SetFinancialTotal(double Value) { m_dFinancialTotal = Value; }
  double MarginFutures() const { return m_dMarginFutures; }
  void SetMarginFutures(double Value) { m_dMarginFutures = Value; }
  double MarginSpot() const { return m_dMarginSpot; }
  void SetMarginSpot(double Value) { m_dMarginSpot = Value; }
  double MarginOptions() const { return m_dMarginOptions; }
  void SetMarginOptions(double Value) { m_dMarginOptions = Value; }
  // Start and end are stored independently. Neither setter checks that the start comes before the
  // end, and both are 0 until a record or a setter gives them.
  TDateTime StartOperation() const { return m_dtStartOperation; }
  void SetStartOperation(TDateTime Value) { m_dtStartOperation = Value; }
  TDateTime EndOperation() const { return m_dtEndOperation; }
  void SetEndOperation(TDateTime Value) { m_dtEndOperation = Value; }
  double Multiplier() const { return m_dMultiplier; }
  void SetMultiplier(double Value) { m_dMultiplier = Value; }
  // Has no setter: only a record changes it, and a reset puts it back to market.
  TCopyOrderStrategy EntryStrategy() const { return m_cosEntryStrategy; }
  double EntrySpread() const { return m_dEntrySpread; }
  void SetEntrySpread(double Value) { m_dEntrySpread = Value; }
  std::int32_t EntrySpreadTimer() const { return m_nEntrySpreadTimer; }
  void SetEntrySpreadTimer(std::int32_t Value) { m_nEntrySpreadTimer = Value; }
  // Reads cosMarket at all times, since the initializer, TakeCopyFields and ResetCopyFields all
  // give that value. The exit spread and its timer are still stored and can be set.
  TCopyOrderStrategy OutStrategy() const { return m_cosOutStrategy; }
  double OutSpread() const { return m_dOutSpread; }
  void SetOutSpread(double Value) { m_dOutSpread = Value; }
  std::int32_t OutSpreadTimer() const { return m_nOutSpreadTimer; }
  void SetOutSpreadTimer(std::int32_t Value) { m_nOutSpreadTimer = Value; }
  bool FollowInverted() const { return m_bFollowInverted; }
  void SetFollowInverted(bool Value) { m_bFollowInverted = Value; }
  bool CopyWhenFollow() const { return m_bCopyWhenFollow; }
  void SetCopyWhenFollow(bool Value) { m_bCopyWhenFollow = Value; }
  bool MaxSpreadEnabled() const { return m_bMaxSpreadEnabled; }
  void SetMaxSpreadEnabled(bool Value) { m_bMaxSpreadEnabled = Value; }
  // Holds -1 until a record or a setter gives a value, so look at MaxSpreadEnabled() first.
  std::int32_t MaxSpreadValue() const { return m_nMaxSpreadValue; }
  void SetMaxSpreadValue(std::int32_t Value) { m_nMaxSpreadValue = Value; }
  // Comes from the record alone. It has no setter and survives a reset, like the value it goes
  // with.
  TTickSpreadType TickSpreadType() const { return m_tstTickSpreadType; }

 private:
  double m_dTotalLossLimit = -1;  // -1 when not set
  double m_dDailyLossLimit = 0;
  double m_dMonthlyLossLimit = 0;
  double m_dDailyGainLimit = 0;
  double m_dDailyDrawdown = 0;
  double m_dMonthlyDrawdown = 0;
  double m_dFinancialTotal = 0;
  double m_dMarginOptions = 0;
  double m_dMarginFutures = 0;
  double m_dMarginSpot = 0;
  TDateTime m_dtStartOperation = 0;
  TDateTime m_dtEndOperation = 0;
  // Starts at 0, not 1: a wallet without a record has no neutral multiplier to copy with.
  double m_dMultiplier = 0;
  TCopyOrderStrategy m_cosEntryStrategy = TCopyOrderStrategy::cosMarket;
  double m_dEntrySpread = 0;
  std::int32_t m_nEntrySpreadTimer = 0;
  TCopyOrderStrategy m_cosOutStrategy = TCopyOrderStrategy::cosMarket;  // exits are always copied at market
  double m_dOutSpread = 0;
  std::int32_t m_nOutSpreadTimer = 0;
  bool m_bFollowInverted = false;
  bool m_bCopyWhenFollow = false;
  bool m_bMaxSpreadEnabled = false;
  std::int32_t m_nMaxSpreadValue = -1;
  TTickSpreadType m_tstTickSpreadType = TTickSpreadType::tstUnknown;
};

}  // namespace velmar
