#include "api/subscription_registers.h"

#include <algorithm>
#include <array>

namespace velmar {

TSubscriptionState TDLLAssetRegister::GetSerieState(const TDataSerieIdentifier& a_DataSerieID) const {
  const auto* serie = m_DataSeries.Find(a_DataSerieID);
  return serie ? (*serie)->m_State : TSubscriptionState::ssInactive;
}

bool TDLLAssetRegister::IsActive() const {
  return std::ranges::any_of(std::array{m_ssAdjust, m_ssTinyBook, m_ssPriceBook, m_ssOfferBook},
                             IsSubscriptionActive) ||
         std::ranges::any_of(m_DataSeries.Values(), IsSubscriptionActive, &TDLLSerieRegister::m_State);
}

}  // namespace velmar
