#include "api/delivered_trade.h"

namespace velmar {
namespace {

thread_local const void* t_pDeliveredTrade = nullptr;

}  // namespace

TDeliveredTrade::TDeliveredTrade(const void* trade) : m_pOuter(t_pDeliveredTrade) { t_pDeliveredTrade = trade; }

TDeliveredTrade::~TDeliveredTrade() { t_pDeliveredTrade = m_pOuter; }

bool TDeliveredTrade::IsDelivering(const void* trade) { return trade && trade == t_pDeliveredTrade; }

}  // namespace velmar
