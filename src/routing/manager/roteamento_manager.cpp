#include "routing/manager/roteamento_manager.h"

#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_operator.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/accounts/roteamento_sub_account.h"
#include "routing/brokers/corretora.h"

namespace velmar {

TRoteamentoManager* g_Roteamento = nullptr;

}  // namespace velmar
