#include "api/routing_creation.h"

#include <gtest/gtest.h>

#include "api/routing_globals.h"
#include "model/ports/roteamento_manager.h"
#include "platform/date_time.h"
#include "platform/message.h"
#include "routing/manager/backoffice/notas_corretagem_dll.h"
#include "routing/manager/roteamento_manager.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

// The routing client thread reaches the manager only through the published interface, and hands task results to the
// algorithm manager without a lock: the interface is published once that manager exists, and later calls keep it.
TEST(CreateRoteamento, TheManagerIsPublishedWithItsAlgorithmManagerInPlaceAndOnlyOnce) {
  TTempDataFolder data;
  TTestClock clock{EncodeDateTime(2026, 12, 28, 12, 0, 0, 0)};
  TLogCapture log;
  ASSERT_EQ(g_IRoteamento.load(), nullptr);
  CreateRoteamento();
  IRoteamentoManager* published = g_IRoteamento;
  ASSERT_NE(published, nullptr);
  ASSERT_NE(g_Roteamento, nullptr);
  EXPECT_EQ(published, &g_Roteamento->Intake());
  EXPECT_TRUE(g_Roteamento->HasDoneAfterCreate());
  EXPECT_NE(g_Roteamento->AlgoritmosManager(), nullptr);
  EXPECT_NE(published->GetAlgoritmosHandle(), NoWindow);
  TRoteamentoManager* first = g_Roteamento;
  CreateRoteamento();
  EXPECT_EQ(g_Roteamento, first);
  EXPECT_EQ(g_IRoteamento.load(), published);
  EXPECT_EQ(log.Count("TRoteamentoManager.AfterCreate End"), 1);

  DestroyRoteamento();
  EXPECT_EQ(g_IRoteamento.load(), nullptr);
  EXPECT_EQ(g_Roteamento, nullptr);
  DestroyRotConfigManager();
  DestroyNotasCorretagemDLL();
  PumpMessages();
}

}  // namespace
}  // namespace velmar::test
