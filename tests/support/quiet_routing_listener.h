// A listener of the routing manager that hears everything and does nothing: a test's recorder derives from it and
// overrides only what it records.
#pragma once

#include <string>
#include <vector>

#include "routing/common/routing_listeners.h"

namespace velmar::test {

class TQuietRoutingListener : public IRoteamentoNotifiable {
 public:
  void OnConnectionStateChange(TCorretora*, TBrokerConnectionState, TBrokerConnectionService) override {}
  void OnAccountChange(TCorretora*, TRoteamentoAccount*) override {}
  void OnOrderChange(TCorretora*, TRoteamentoAccount*, TOrderUpdateType, TRoteamentoOrder*) override {}
  void OnOrderListChange(TCorretora*, TRoteamentoAccount*) override {}
  void OnOrderEventListChange(TCorretora*, TRoteamentoAccount*, const std::vector<KrovanOrderEventRec>&,
                              TRoteamentoOrder*) override {}
  void OnPasswordChange(TAuthResult, bool, const std::string&) override {}
  void OnGHPInfoChange(TCorretora*) override {}
};

}  // namespace velmar::test
