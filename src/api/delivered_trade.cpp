#include "api/delivered_trade.h"

namespace velmar {
namespace {

thread_local const void* t_pDeliveredTrade = nullptr;

}  // namespace

TDeliveredTrade::TDeliveredTrade(const void* trade) : m_pDelivered(t_pDeliveredTrade), m_pOuter(m_pDelivered) {
  m_pDelivered = trade;
}

TDeliveredTrade::~TDeliveredTrade() { m_pDelivered = m_pOuter; }

bool TDeliveredTrade::IsDelivering(const void* trade) { return trade && trade == t_pDeliveredTrade; }

}  // namespace velmar
