// The markets in which a wallet or a copy strategy may trade, as the last wallet or strategy record gave them. The
// wallet or strategy that derives from it owns the flags; connector thread only.
#pragma once

#include "model/routing/wallet_records.h"

namespace velmar {

class TAllowedMarketsHolder {
 public:
  bool AllowSpot() const { return m_bAllowSpot; }
  void SetAllowSpot(bool Value) { m_bAllowSpot = Value; }
  bool AllowFuture() const { return m_bAllowFuture; }
  void SetAllowFuture(bool Value) { m_bAllowFuture = Value; }
  bool AllowOptions() const { return m_bAllowOptions; }
  void SetAllowOptions(bool Value) { m_bAllowOptions = Value; }
  bool AllowOptionSell() const { return m_bAllowOptionSell; }
  void SetAllowOptionSell(bool Value) { m_bAllowOptionSell = Value; }

 protected:
  TAllowedMarketsHolder() = default;
  ~TAllowedMarketsHolder() = default;

  void TakeAllowedMarkets(const TAllowedMarkets& Markets) {
    m_bAllowSpot = Markets.bAllowSpot;
    m_bAllowFuture = Markets.bAllowFuture;
    m_bAllowOptions = Markets.bAllowOptions;
    m_bAllowOptionSell = Markets.bAllowOptionSell;
  }

  bool m_bAllowSpot = false;
  bool m_bAllowFuture = false;
  bool m_bAllowOptions = false;
  bool m_bAllowOptionSell = false;
};

}  // namespace velmar
