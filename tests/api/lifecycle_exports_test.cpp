// The exports that store what the host sets for a run: the server pairs, which the next login initialiser copies into
// the connector thread, and the two diagnostic switches, which need the thread.
#include "api/connector_thread.h"
#include "running_library.h"
#include "support/log_capture.h"

namespace velmar::test {
namespace {

using LifecycleExports = TRunningLibrary;

std::string Pair(const TServerAddress& address) { return address.strServer + ":" + address.strPort; }

TEST_F(LifecycleExports, AServerPairReachesTheNextLoginRunOnlyWhenBothTextsAreThere) {
  const TLogCapture log;
  EXPECT_EQ(SetServerAndPort(u"md.test", u"81"), BV_OK);
  EXPECT_EQ(SetServerAndPortRoteamento(u"rt.test", u"82"), BV_OK);
  EXPECT_TRUE(log.Contains("ConnectorLibrary.SetServerAndPort: Server=md.test:81")) << log.Text();
  EXPECT_TRUE(log.Contains("ConnectorLibrary.SetServerAndPortRoteamento: Server=rt.test:82")) << log.Text();
  Start();
  EXPECT_EQ(Pair(g_ConnectorThread.load()->Options().ZephelServer), "md.test:81");
  EXPECT_EQ(Pair(g_ConnectorThread.load()->Options().KrovanServer), "rt.test:82");
  ASSERT_EQ(DLLFinalize(), BV_OK);

  // Half a pair is kept, and not applied; the routing pair survived the run.
  EXPECT_EQ(SetServerAndPort(nullptr, u"81"), BV_OK);
  Start();
  EXPECT_EQ(Pair(g_ConnectorThread.load()->Options().ZephelServer), ":");
  EXPECT_EQ(Pair(g_ConnectorThread.load()->Options().KrovanServer), "rt.test:82");
  ASSERT_EQ(DLLFinalize(), BV_OK);

  // The initialiser without a login applies none.
  EXPECT_EQ(SetServerAndPort(u"md.test", u"81"), BV_OK);
  ASSERT_EQ(InitializeCustom(THost::Record<"state">), BV_OK);
  ASSERT_TRUE(host.WaitFor("initialized"));
  EXPECT_EQ(Pair(g_ConnectorThread.load()->Options().ZephelServer), ":");
}

// Without both texts the routing pair is the staging server's, on its port.
TEST_F(LifecycleExports, HalfARoutingPairStandsForTheStagingServer) {
  TLogCapture log;
  const std::pair<const char16_t*, const char16_t*> halves[] = {{u"rt.test", nullptr}, {nullptr, u"82"}};
  for (const auto& [server, port] : halves) {
    EXPECT_EQ(SetServerAndPortRoteamento(server, port), BV_OK);
    EXPECT_EQ(log.Count("ConnectorLibrary.SetServerAndPortRoteamento: Server=:643"), 1) << log.Text();
    log.Take();
  }
}

TEST_F(LifecycleExports, TheDiagnosticSwitchesNeedTheThreadAndSayWhatCameOfThem) {
  const TLogCapture log;
  EXPECT_EQ(SetEnabledHistOrder(5), BV_NOT_INITIALIZED);
  EXPECT_EQ(SetEnabledLogToDebug(0), BV_NOT_INITIALIZED);
  EXPECT_TRUE(log.Contains("ConnectorLibrary.SetEnabledHistOrder : BV_NOT_INITIALIZED"));
  EXPECT_TRUE(log.Contains("ConnectorLibrary.SetEnabledLogToDebug : BV_NOT_INITIALIZED"));

  Start();
  const TLogCapture run;  // the run's logs take the lines from here on
  TConnectorOptions& options = g_ConnectorThread.load()->Options();
  EXPECT_TRUE(options.bEnabledHistOrder && options.bEnabledLogs) << "both are on when a run starts";
  EXPECT_EQ(SetEnabledLogToDebug(0), BV_OK);
  EXPECT_FALSE(options.bEnabledLogs);
  EXPECT_EQ(SetEnabledHistOrder(0), BV_OK);
  EXPECT_FALSE(options.bEnabledHistOrder);
  EXPECT_EQ(SetEnabledHistOrder(5), BV_OK);
  EXPECT_TRUE(options.bEnabledHistOrder);
  EXPECT_EQ(run.Count("ConnectorLibrary.SetEnabledHistOrder : BV_OK"), 2);
  EXPECT_EQ(run.Count("ConnectorLibrary.SetEnabledLogToDebug : BV_OK"), 1);
}

}  // namespace
}  // namespace velmar::test
