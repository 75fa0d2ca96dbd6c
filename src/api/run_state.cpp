#include "api/run_state.h"

#include "core/globals.h"
#include "core/guarded.h"
#include "core/order_send_gate.h"
#include "core/safe_post.h"
#include "core/subscriber_collection.h"
#include "core/translator.h"
#include "logging/connection_diagnostics.h"
#include "logging/log.h"
#include "logging/log_hints.h"
#include "logging/system_info_flags.h"
#include "model/calendar/working_days.h"
#include "model/routing/agent_table.h"
#include "net/login/login_store.h"
#include "net/server_list.h"
#include "platform/registry.h"
#include "routing/accounts/roteamento_basic_account.h"
#include "routing/manager/routing_subscribers.h"
#include "strategy/compiler/language_texts.h"

namespace velmar {
namespace {

// One line for each module that keeps something of a run outside a manager.
constexpr void (*c_arResets[])() = {
    ResetSafePosting,
    ResetRuntimeGlobals,
    [] { g_OrderSendGate.Open(); },
    [] { SystemInfoFlags = 0; },
    ResetWorkingDaysCache,
    LoginStore::Clear,
    TServerListManager::Finalize,
    TConnectionDiagnostics::Clear,
    ForgetLogHints,
    [] { KrovanAgentTable().Reset(); },
    [] { MainSubscriberCollectionLogger().Reset(); },
    [] { g_bOptionalRoutingLog = true; },
    ResetReportTimeoutNotice,
    ResetFinancialResultNotifyCount,
    ReleaseLanguageTables,
    // Last, because the others may use them.
    ReleaseTranslator,
    CloseRegistry,
};

}  // namespace

void ResetRunState() {
  for (const auto reset : c_arResets) Guarded("ResetRunState", reset);
}

}  // namespace velmar
