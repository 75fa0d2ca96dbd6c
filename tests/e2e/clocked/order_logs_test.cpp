// A host runs the life of two orders and of a zeroing through the public header against the loopback routing server,
// with the library's clock and the servers' held still, and reads back the daily text log and the structured log as
// they are stored: every line of the life has the head that the clock gives, and the lines whose texts are fixed
// whole (the order requests, their encoders, the server's results, the status changes and the executions) are the
// expected ones, in the order in which each thread wrote them. Threads interleave as they run; the optional lines of
// the intake are left out, since a report that comes while an earlier one waits is taken with it, and lines with it.
// The library runs in this process, not as the shared library, so that the test holds its clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ranges>
#include <regex>
#include <sstream>

#include "e2e/host.h"
#include "sandbox/sandbox.h"
#include "support/loops.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using sandbox::kAccountID;
using sandbox::kBrokerID;
using testing::IsEmpty;

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The structured log of one day, as the texts of its entries in the order of the entry file.
class TStructuredLog {
 public:
  TStructuredLog(const std::filesystem::path& folder, const std::string& date)
      : m_Entries(FileBytes(folder / ("LogStructuredEnt_" + date + ".ent"))),
        m_Formats(FileBytes(folder / ("LogStructuredFmt_" + date + ".fmt"))),
        m_Arguments(FileBytes(folder / ("LogStructuredBlb_" + date + ".blb"))) {}

  std::size_t Count() const { return m_Entries.size() / 28; }
  std::uint8_t Level(std::size_t entry) const { return m_Entries[entry * 28 + 11]; }
  std::uint32_t Thread(std::size_t entry) const { return Word(entry * 28 + 4); }
  double ServerTime(std::size_t entry) const {
    double time = 0;
    std::memcpy(&time, m_Entries.data() + entry * 28 + 12, sizeof time);
    return time;
  }
  std::string Text(std::size_t entry) const {
    std::size_t at = Word(entry * 28 + 20);
    const std::string format = String(m_Formats, at);
    at = Word(entry * 28 + 24);
    const std::uint32_t count = Count7(m_Arguments, at);
    std::vector<std::string> arguments;
    for (std::uint32_t k = 0; k < count; ++k) arguments.push_back(String(m_Arguments, at));
    std::string text;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
      if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
        text += next < arguments.size() ? arguments[next] : "<missing>";
        ++next;
        ++i;
      } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
        text += '%';
        ++i;
      } else {
        text += format[i];
      }
    }
    return text;
  }

 private:
  std::uint32_t Word(std::size_t at) const {
    std::uint32_t word = 0;
    std::memcpy(&word, m_Entries.data() + at, sizeof word);
    return word;
  }
  static std::uint32_t Count7(const std::string& bytes, std::size_t& at) {
    std::uint32_t count = 0;
    for (int shift = 0;; shift += 7) {
      const auto byte = static_cast<unsigned char>(bytes.at(at++));
      count |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
      if (!(byte & 0x80)) return count;
    }
  }
  static std::string String(const std::string& bytes, std::size_t& at) {
    const std::uint32_t size = Count7(bytes, at);
    std::string text = bytes.substr(at, size);
    at += size;
    return text;
  }

  std::string m_Entries, m_Formats, m_Arguments;
};

// The local time is UTC while it lives, so that the clock's local time is the same on every machine.
class TUtcZone {
 public:
  TUtcZone() {
    if (const char* zone = std::getenv("TZ")) m_strFormer = zone;
    setenv("TZ", "UTC", 1);
  }
  ~TUtcZone() { m_strFormer ? setenv("TZ", m_strFormer->c_str(), 1) : unsetenv("TZ"); }
  TUtcZone(const TUtcZone&) = delete;
  TUtcZone& operator=(const TUtcZone&) = delete;

 private:
  std::optional<std::string> m_strFormer;
};

class OrderLogs : public testing::Test {
 protected:
  void SetUp() override {
    m_Host.On("initialized", [](const THostCall&) {
      SetOrderCallback(THost::Record<"order">);
      SetTradingMessageResultCallback(THost::Record<"result">);
      SetAssetPositionListCallback(THost::Record<"position">);
      SetBrokerAccountListChangedCallback(THost::Record<"accountList">);
      SetOrderHistoryCallback(THost::Record<"orderHistory">);
      SetAssetListInfoCallback(THost::Record<"assetInfo">);
    });
    ASSERT_EQ(m_Host.Login(m_Sandbox.User().strLogin, m_Sandbox.User().strPassword), BV_OK);
    ASSERT_TRUE(m_Host.WaitFor(fmt::format("accountList {} -1", kBrokerID))) << m_Host.Text();
    m_Sandbox.Krovan().WaitForRequests(sandbox::TKrovanServer::bqOrderHistory);
    m_Sandbox.Krovan().WaitForRequests(sandbox::TKrovanServer::bqPositions);
    ASSERT_TRUE(m_Host.WaitFor(fmt::format("position {}/{}/ //0 -1", kBrokerID, kAccountID))) << m_Host.Text();
    ASSERT_TRUE(m_Host.WaitFor("orderHistory")) << m_Host.Text();
    // The asset's digits are known before the life begins, so that its prices print the same in every run.
    ASSERT_EQ(RequestTickerInfo(u"PETR4", u"B"), BV_OK);
    ASSERT_TRUE(m_Host.WaitFor("assetInfo PETR4/B/0")) << m_Host.Text();
  }

  static TConnectorAccountIdentifier Account() {
    return {
        .Version = 0, .BrokerID = kBrokerID, .AccountID = c_Account.c_str(), .SubAccountID = nullptr, .Reserved = 0};
  }

  static TConnectorOrderOut Details(int64_t localOrderID) {
    TConnectorOrderOut out{.Version = 1};
    out.OrderID.LocalOrderID = localOrderID;
    out.AccountID.Version = 0;
    if (GetOrderDetails(&out) != BV_OK) out.OrderStatus = 255;
    return out;
  }
  static uint8_t StatusOf(int64_t localOrderID) { return Details(localOrderID).OrderStatus; }

  bool WaitUntil(const std::function<bool()>& condition, std::string_view callback = "order") const {
    return m_Host.WaitUntil(condition, callback);
  }

  static inline const std::u16string c_Account = Wide(kAccountID);
  TUtcZone m_Zone;
  TTestClock m_Clock{45'000.5};  // 15 March 2023, 12:00
  // The servers' clock, three hours behind, stands at the same moment.
  sandbox::TSandbox m_Sandbox{{.StartTime = sandbox::MakeTime(2023, 3, 15, 9, 0), .bClockStandsStill = true}};
  THost m_Host;
  std::u16string m_strPassword = Wide(m_Sandbox.User().strRoutingPassword);
};

// The ids that the run draws, as the host and the server learn them.
struct TLifeIDs {
  std::int64_t nFirst = 0, nFirstSend = 0, nChange = 0;    // the order that is changed and filled
  std::int64_t nSecond = 0, nSecondSend = 0, nCancel = 0;  // the order that is cancelled
  std::int64_t nZero = 0, nZeroSend = 0;                   // the order that zeroes the position
  std::string strFirst, strSecond, strZero;                // their client order ids, which the server gives
  std::int64_t nTick = 0;                                  // the monotonic clock while it stands still
};

// The clock moves once, by this much, after the first order is filled: the positions that came while the fill was
// still being applied wait that long for their next run.
constexpr std::chrono::milliseconds c_Pause{100};
// The local time of a text line, before and after the clock moves. The server time beside it is the local time
// until the writer has the server's clock, which the market-data connection brings on a thread of its own, and the
// server's still clock (three hours behind) from then on: it is compared as one of the two.
constexpr char c_strBefore[] = "12:00:00.000 : ";
constexpr char c_strAfter[] = "12:00:00.100 : ";

// The selected lines of each thread, in the order in which that thread logged them.
using TThreadLines = std::map<std::string, std::vector<std::string>>;

bool Selected(std::string_view text, const std::vector<std::string_view>& starts) {
  return std::ranges::any_of(starts, [&](std::string_view start) { return text.starts_with(start); });
}

// What the library is given and what the server tells it, as the expected lines name them.
constexpr int c_nAgent = 3;                 // the broker's agent in the server's broker introduction
constexpr char c_strBroker[] = "Sandbox";   // the broker's short name there
constexpr char c_strAsset[] = "PETR4_B_0";  // ticker, exchange and feed, joined by "_"
constexpr int c_nExchange = 'B';            // the exchange as its character code
constexpr char c_strNoDate[] = "30/12/1899";
constexpr char c_strToday[] = "15/03/2023";
constexpr char c_strServerTime[] = "15/03/2023 09:00:00";
constexpr char c_strEntryTime[] = "2023/03/15 09:00:00.000";

// A structured entry's server time, a count of days, as the local time of day that it stands for, to the millisecond:
// the server's clock is three hours behind.
std::string TimeOfDay(double days) {
  auto millis = std::llround((days - std::floor(days)) * 86'400'000);
  if (millis < 12 * 3'600'000) millis += 3 * 3'600'000;
  return fmt::format("{:02}:{:02}:{:02}.{:03}", millis / 3'600'000, millis / 60'000 % 60, millis / 1'000 % 60,
                     millis % 1'000);
}

std::string Escaped(std::string_view text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(std::string(text), special, R"(\$&)");
}

// The routing lines whose texts are fixed whole, by their start.
std::vector<std::string_view> ExpectedTextKinds() {
  return {"TRoteamentoManager.ConfirmSendOrderWitParam :",
          "TRoteamentoManager.SendOrderChange :",
          "TRoteamentoManager.SendCancel :",
          "TRoteamentoManager.ConfirmeZero :",
          "TCorretora.SendOrder :",
          "TCorretora.SendOrderChange :",
          "TCorretora.SendCancel :",
          "TCorretora.ZeroPositionByOrder :",
          "TKrovanProtocolDecoder.Build",
          "TKrovanClientProcessor.Krovan",
          "TKrovanProtocolDecoder.ProcessBrokerMessageResult :",
          "TKrovanProtocolDecoder.ProcessMessageResult :",
          "TKrovanClientProcessor.ServerToExchangeTime :"};
}

// Patterns, each line's text escaped but where a field is left to the run; one list per thread.
std::vector<std::vector<std::string>> ExpectedTextLines(const TLifeIDs& ids) {
  std::string when = c_strBefore;
  const auto rot = [&](std::string_view text) { return Escaped(fmt::format("{}#Log#Roteamento  {}", when, text)); };
  // Prices go with the asset's digits, or 4 while the data loader has no such asset: the first order makes it.
  const auto newOrder = [&](std::int64_t local, std::int64_t message, std::string_view price,
                            std::string_view stopPrice) {
    return std::vector<std::string>{
        rot("TRoteamentoManager.ConfirmSendOrderWitParam : Origem=DLL Janela= ConfirmForm=False Confirmed=True "
            "UseGraphicAutoStop=False GraphicAutoStopByBook=True GraphicAutoStopLevels=0"),
        rot("TCorretora.SendOrder : bHasStrategy=False IsClientDefinitionNil=True bValid=True"),
        rot(fmt::format("TCorretora.SendOrder : Corretora={} BrokerID={} AgentID={} Conta={} SubAccID= WalletID=0 "
                        "HedgeId=0 ClOrdID= MessageID={} VelmarID={} Origem=DLL Ticker={} Preco={} Qtd=100 Buy "
                        "MaxFloor=0 Validade=Day DataValidade={} Tipo=Limit Lado=Buy StopPrice={} IsDayTrade=False "
                        "StrategyType=stNormal IsFinancial=False ScheduleDate={} IsTmpOCOStrategyNil=True "
                        "HasStrategy=False CallID=-1 QuoteID= OperatorID= DeskID= MEMO= Route= HasOCOSupport=False",
                        c_strBroker, kBrokerID, c_nAgent, kAccountID, message, local, c_strAsset, price, c_strNoDate,
                        stopPrice, c_strNoDate)),
        rot("TCorretora.SendOrder : g_DataFeeder.RoteamentoSendOrder")};
  };
  std::vector<std::string> host = newOrder(ids.nFirst, ids.nFirstSend, "30,0000", "-1,0000");
  host.push_back(rot("TRoteamentoManager.SendOrderChange : Origem=DLL Janela= ConfirmForm=False Confirmed=True"));
  host.push_back(rot(fmt::format(
      "TCorretora.SendOrderChange : Corretora={} BrokerID={} AgentID={} Conta={} WalletID=0 ClOrdID={} MessageID={} "
      "VelmarID={} Origem=DLL Ticker={} Preco=30,5 Qtd=100 MaxFloor=0 Validade=Day DataValidade={} Tipo=Limit "
      "Lado=Buy TipoStop=Unknown StopPrice=-1 LossPrice=-1 StopGainPrice=-1 GainPrice=-1 Estrategia=stNormal "
      "StatusAtual=ClientCreated",
      c_strBroker, kBrokerID, c_nAgent, kAccountID, ids.strFirst, ids.nChange, ids.nFirst, c_strAsset, c_strToday)));
  when = c_strAfter;
  for (std::string& line : newOrder(ids.nSecond, ids.nSecondSend, "29,00", "-1,00")) host.push_back(std::move(line));
  host.push_back(rot("TRoteamentoManager.SendCancel : Origem=DLL Janela= ConfirmForm=False Confirmed=True"));
  host.push_back(
      rot(fmt::format("TCorretora.SendCancel : Corretora={} BrokerID={} Conta={} ClOrdID={} WalletID=0 "
                      "MessageID={} Origem=DLL",
                      c_strBroker, kBrokerID, kAccountID, ids.strSecond, ids.nCancel)));
  host.push_back(
      rot("TRoteamentoManager.ConfirmeZero : Origem=DLL Janela= ConfirmForm=False Confirmed=True "
          "ZeroSwing=False AuctionConfirm=False ConfirmWallet=False"));
  // The zero order's stop fields: the order that the account makes to zero a position has no stop (type 200,
  // "Unknown") and stop, loss, stop-gain and gain prices of 0; the request takes the order's type and its loss,
  // stop-gain and gain prices, and since the zero names a price (30.50) it becomes a limit order at that price with
  // a stop price of -1 and closes nothing, whose caption is the English text of "NotClosing" in the routing texts'
  // translation table. Prices other than the order's own are written in their shortest form, as in the change's line.
  host.push_back(
      rot(fmt::format("TCorretora.ZeroPositionByOrder : Corretora={} BrokerID={} Conta={} WalletID=0 "
                      "ClOrdID= MessageID={} VelmarID={} Origem=DLL Ticker={} Preco=30,5000 Qtd=100 "
                      "Hedge=0 Validade=Day DataValidade={} Tipo=Limit Lado=Sell TipoStop=Unknown StopPrice=-1 "
                      "LossPrice=0 StopGainPrice=0 GainPrice=0 Estrategia=stNormal octZero=Not Closing strRoute=",
                      c_strBroker, kBrokerID, kAccountID, ids.nZeroSend, ids.nZero, c_strAsset, c_strNoDate)));

  when = c_strBefore;
  const auto exchangeTime = [&] {
    return rot(
        fmt::format("TKrovanClientProcessor.ServerToExchangeTime : ExchangeTimeZoneOffset=False Found=False "
                    "Exchange={} Offset=0 DateTime={} Result={}",
                    c_nExchange, c_strServerTime, c_strServerTime));
  };
  std::string stamp = fmt::format("TimeStamp={}", ids.nTick);
  const auto sent = [&](std::string_view build, std::string_view operation, std::string_view clOrdID,
                        std::int64_t message, std::string_view local, std::string_view callID) {
    return std::vector<std::string>{
        rot(fmt::format("TKrovanProtocolDecoder.{} : BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID={} {}",
                        build, kBrokerID, kAccountID, clOrdID, message, local, stamp)),
        rot(fmt::format("TKrovanClientProcessor.{} : BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID={}{}",
                        operation, kBrokerID, kAccountID, clOrdID, message, local, callID))};
  };
  const auto answered = [&](std::int64_t message, std::string_view clOrdID) {
    return std::vector<std::string>{
        rot(fmt::format("TKrovanProtocolDecoder.ProcessBrokerMessageResult : BrokerID={} ClOrdID= MessageID={} "
                        "Result=SentToKrovan {} Message=",
                        kBrokerID, message, stamp)),
        rot(fmt::format("TKrovanProtocolDecoder.ProcessMessageResult : BrokerID={} ClOrdID={} MessageID={} "
                        "Result=Accepted {} Message=",
                        kBrokerID, clOrdID, message, stamp)),
        exchangeTime()};
  };
  const std::string ticker = fmt::format(" Ticker={}", c_strAsset);
  const std::string newOrderTail = ticker + " CallID=-1";
  std::vector<std::string> client;
  const auto add = [&](std::vector<std::string> lines) {
    for (std::string& line : lines) client.push_back(std::move(line));
  };
  add(sent("BuildNewOrderPacket", "KrovanNewOrder", "", ids.nFirstSend, std::to_string(ids.nFirst), newOrderTail));
  add(answered(ids.nFirstSend, ids.strFirst));
  add(sent("BuildOrderChangePacket", "KrovanOrderChange", ids.strFirst, ids.nChange, std::to_string(ids.nFirst),
           ticker));
  add(answered(ids.nChange, ids.strFirst));
  add({exchangeTime(), exchangeTime(), exchangeTime(), exchangeTime()});  // two fills: an order and its executions
  when = c_strAfter;
  stamp = fmt::format("TimeStamp={}", ids.nTick + std::chrono::nanoseconds(c_Pause).count());
  add(sent("BuildNewOrderPacket", "KrovanNewOrder", "", ids.nSecondSend, std::to_string(ids.nSecond), newOrderTail));
  add(answered(ids.nSecondSend, ids.strSecond));
  add(sent("BuildOrderCancelPacket", "KrovanOrderCancel", ids.strSecond, ids.nCancel, "", ""));
  add(answered(ids.nCancel, ids.strSecond));
  add(sent("BuildNewOrderPacket", "KrovanNewOrder", "", ids.nZeroSend, std::to_string(ids.nZero), newOrderTail));
  add(answered(ids.nZeroSend, ids.strZero));
  return {host, client};
}

std::vector<std::string_view> ExpectedEntryKinds() {
  return {"TKrovanProtocolDecoder.ProcessMessageResult:",  "TKrovanProtocolDecoder.ProcessOrder ",
          "TKrovanProtocolDecoder.ProcessOrderTradeList:", "TKrovanProtocolDecoder.ProcessOpenPosition:",
          "TKrovanProtocolDecoder.ProcessDailyPosition:",  "TRoteamentoOrder.SetStatus :"};
}

std::vector<std::vector<std::string>> ExpectedEntries(const TLifeIDs& ids) {
  // Each entry is read as its server time and its text; the server time is the local time until the writer has the
  // server's clock, as for the text lines, and is read as the local time it stands for.
  const std::string before = "12:00:00.000 ", after = "12:00:00.100 ";
  const auto result = [&](std::int64_t message, std::string_view clOrdID) {
    return Escaped(
        fmt::format("TKrovanProtocolDecoder.ProcessMessageResult: BrokerID={} MessageID={} "
                    "ResultCode=Accepted ClOrdID={} VelmarID=0 Message=",
                    kBrokerID, message, clOrdID));
  };
  // A report as the server sends it: the three ids, the terms the order was last sent with, no brokerage (its money
  // text is left to the run's currency), no algorithmic task, no OCO strategy, no reject reason. The executions are
  // read after the entry, so it counts none.
  struct TReport {
    bool bHasTrade;
    std::string_view strClOrdID, strStatus;
    std::int64_t nMessage, nLocal;
    std::string_view strPrice, strAverage;
    int nFilled;
    bool bClosed;
    int nEvent, nExecType;
  };
  const std::string c_strStops =
      Escaped("StopPrice=-1,00 StopLossPrice=-1,00 LossPrice=-1,00 StopGainPrice=-1,00 GainPrice=-1,00");
  const auto report = [&](const TReport& r, const std::string& stops) {
    return Escaped(fmt::format("TKrovanProtocolDecoder.ProcessOrder bToday=1 bReplay=0 bHistory=0 bHasTrade={:d} "
                               "BrokerID={} AccountID={} SubAccountID= WalletID=0 AssetID={} TradeCount=0 ClOrdID={} "
                               "OrderID=B-{} SecondaryOrderID=X-{} Status={} Origin=DLL FirstOrigin=Unknown "
                               "MessageID={} VelmarID={} Price={} AvgPrice={} Qtd=100 AcumQtd={} Brokerage=",
                               r.bHasTrade, kBrokerID, kAccountID, c_strAsset, r.strClOrdID, r.strClOrdID, r.strClOrdID,
                               r.strStatus, r.nMessage, r.nLocal, r.strPrice, r.strAverage, r.nFilled)) +
           ".+" +
           Escaped(fmt::format(" CreationDate={} LastUpdate={} CloseDate={} ScheduledDate=1899/12/30 00:00:00.000 "
                               "TipoOrdem=Limit HedgeID=0 EventID={} CallID=-1 CrossID= TaskID=-1 ExecType={} "
                               "TradeStrategy=0 StrategyID=-1 ",
                               c_strEntryTime, c_strEntryTime, r.bClosed ? c_strEntryTime : "1899/12/30 00:00:00.000",
                               r.nEvent, r.nExecType)) +
           stops + " BrokerRejectReason=200";
  };
  // The zero order's stop fields are those its request carried, which the server sends back as it got them: the stop
  // and stop-loss prices -1 of a zero at a named price, and the account's order's loss, stop-gain and gain prices 0.
  const std::string zeroStops =
      Escaped("StopPrice=-1,00 StopLossPrice=-1,00 LossPrice=0,00 StopGainPrice=0,00 GainPrice=0,00");
  const auto execution = [&](std::int64_t quantity, int event) {
    return Escaped(
        fmt::format("TKrovanProtocolDecoder.ProcessOrderTradeList: AccountID={} ClOrdID={} Date={} "
                    "Price=30,50 Qtd={} TradeType=0 ExecID=E-{} Commission=0,00",
                    kAccountID, ids.strFirst, c_strEntryTime, quantity, event));
  };
  // After each report the server sends the asset's position in the account as a whole (no sub-account), live, so
  // not part of a full list ("Full=0"): an open position and a daily one. Their values, field by field:
  // - both: broker from the frame's head, wallet 0 as the decoder sets it, the asset's ticker and exchange with feed
  //   0, price and quantity status 1 ("Oficial", and 1 as a number), no hedge (the server writes 0);
  // - open: the position date is the last execution's time or, before any, the server's clock, both its still
  //   09:00; open quantities to buy and to sell are the open rest of the account's working orders by side; the last
  //   event is the server's event count; the intraday and consolidated parts are what was bought today (the
  //   consolidated one has no earlier days to add), each as side, quantity and average price; nothing carried from
  //   yesterday, so that part reads as an absent one: side 200 ("Unknown"), quantity 0, price 0; not collateral,
  //   nothing borrowed;
  // - daily: the last trade's time, 0 before any (1899/12/30); the consolidated buy and sell quantities and average
  //   prices are today's, nothing being carried; the server sends no brokerage (0) and not the pair of total
  //   averages, which are then copies of the consolidated ones.
  // Every fill here buys at 30.50, so what was bought has that average.
  struct TPositionFrame {
    std::int64_t nOpenToBuy, nOpenToSell;
    int nEvent;
    std::int64_t nBought;
  };
  const auto positions = [&](const TPositionFrame& p) {
    const std::string bought = p.nBought ? "30,50" : "0,00";
    const std::string held =
        fmt::format("AccPosRec=(Side={} Qtd={} AvgPrice={})", p.nBought ? "Buy" : "Unknown", p.nBought, bought);
    return std::vector<std::string>{
        Escaped(fmt::format("TKrovanProtocolDecoder.ProcessOpenPosition: Full=0 BrokerID={} AccountID={} "
                            "SubAccountID= WalletID=0 AssetID={} PriceStatus=Oficial Date={} SellOpenQtd={} "
                            "BuyOpenQtd={} IsCollateral=0 HedgeID=0 LastEventID={} sqsQtdStatus=1 "
                            "HasYeasterdayCons=0 apIntraday={} apConsolidated={} "
                            "apYeasterdayCons=AccPosRec=(Side=Unknown Qtd=0 AvgPrice=0,00) BorrowQtd=0",
                            kBrokerID, kAccountID, c_strAsset, c_strEntryTime, p.nOpenToSell, p.nOpenToBuy, p.nEvent,
                            held, held)),
        Escaped(fmt::format("TKrovanProtocolDecoder.ProcessDailyPosition: Full=0 BrokerID={} AccountID={} "
                            "SubAccountID= WalletID=0 AssetID={} PriceStatus=Oficial LastTrade={} SwingQtdStatus=1 "
                            "ConsolidatedBuyQtd={} ConsolidatedSellQtd=0 ConsolidatedBuyAvgPrice={} "
                            "ConsolidatedSellAvgPrice=0,00 HedgeID=0 curTodayServerBrokerage=0,00 "
                            "TotalBuyAvgPrice={} TotalSellAvgPrice=0,00",
                            kBrokerID, kAccountID, c_strAsset, p.nBought ? c_strEntryTime : "1899/12/30 00:00:00.000",
                            p.nBought, bought, bought))};
  };
  const auto status = [&](std::string_view from, std::string_view fromSide, std::string_view toSide,
                          std::string_view to, std::int64_t local, std::string_view clOrdID, std::string_view setFrom) {
    return Escaped(
        fmt::format("TRoteamentoOrder.SetStatus : ({}) {} to {} ({}) : Broker={} Account={} SubAcc= "
                    "AssetID=PETR4 VelmarID={} ClOrdID={} SetFrom={}",
                    from, fromSide, toSide, to, kBrokerID, kAccountID, local, clOrdID, setFrom));
  };
  // The server's events count from 1: the first order's acceptance, its change, its two fills.
  // Execution types: 0 new, 5 replaced, 15 trade, 4 cancelled; the server's events count from 1.
  const std::string first = ids.strFirst, second = ids.strSecond, closing = ids.strZero;
  std::vector<std::string> client;
  const auto add = [&](const std::string& when, std::vector<std::string> entries) {
    for (std::string& entry : entries) client.push_back(when + entry);
  };
  add(before, {result(ids.nFirstSend, first),
               report({false, first, "New", ids.nFirstSend, ids.nFirst, "30,00", "0,00", 0, false, 1, 0}, c_strStops)});
  add(before, positions({100, 0, 1, 0}));
  add(before, {result(ids.nChange, first),
               report({false, first, "New", ids.nChange, ids.nFirst, "30,50", "0,00", 0, false, 2, 5}, c_strStops)});
  add(before, positions({100, 0, 2, 0}));
  add(before, {report({true, first, "PartiallyFilled", ids.nChange, ids.nFirst, "30,50", "30,50", 40, false, 3, 15},
                      c_strStops),
               execution(40, 3)});
  add(before, positions({60, 0, 3, 40}));
  add(before, {report({true, first, "Filled", ids.nChange, ids.nFirst, "30,50", "30,50", 100, true, 4, 15}, c_strStops),
               execution(40, 3), execution(60, 4)});
  // The host moves the clock once it sees the order filled, which may come before these last entries of the fill.
  add("12:00:00.[01]00 ", positions({0, 0, 4, 100}));
  add(after,
      {result(ids.nSecondSend, second),
       report({false, second, "New", ids.nSecondSend, ids.nSecond, "29,00", "0,00", 0, false, 5, 0}, c_strStops)});
  add(after, positions({100, 0, 5, 100}));
  add(after,
      {result(ids.nCancel, second),
       report({false, second, "Canceled", ids.nCancel, ids.nSecond, "29,00", "0,00", 0, true, 6, 4}, c_strStops)});
  add(after, positions({0, 0, 6, 100}));
  add(after, {result(ids.nZeroSend, closing),
              report({false, closing, "New", ids.nZeroSend, ids.nZero, "30,50", "0,00", 0, false, 7, 0}, zeroStops)});
  add(after, positions({0, 100, 7, 100}));
  const std::vector<std::string> connector = {
      before + status("ClientCreated", "Plataform", "Broker", "New", ids.nFirst, ids.strFirst, "UpdateOrder"),
      before + status("ClientCreated", "Plataform", "Broker", "New", ids.nFirst, ids.strFirst, "UpdateOrder"),
      before + status("New", "Broker", "Broker", "PartiallyFilled", ids.nFirst, ids.strFirst, "UpdateOrder"),
      before + status("PartiallyFilled", "Broker", "Broker", "Filled", ids.nFirst, ids.strFirst, "UpdateOrder"),
      after + status("ClientCreated", "Plataform", "Broker", "New", ids.nSecond, ids.strSecond, "UpdateOrder"),
      after + status("ClientCreated", "Plataform", "Broker", "Canceled", ids.nSecond, ids.strSecond, "UpdateOrder"),
      after + status("ClientCreated", "Plataform", "Broker", "New", ids.nZero, ids.strZero, "UpdateOrder")};
  const std::vector<std::string> host = {
      before + status("New", "Broker", "Plataform", "ClientCreated", ids.nFirst, ids.strFirst, "AddOrderChange"),
      after + status("New", "Broker", "Plataform", "ClientCreated", ids.nSecond, ids.strSecond, "AddCancel")};
  return {client, connector, host};
}

// Each expected list must match the lines of one thread, pattern by pattern; the threads' order is the run's.
void ExpectThreads(const TThreadLines& threads, const std::vector<std::vector<std::string>>& expected) {
  std::vector<std::vector<std::string>> left;
  for (const auto& [thread, lines] : threads) left.push_back(lines);
  for (const std::vector<std::string>& patterns : expected) {
    const auto matches = [&](const std::vector<std::string>& lines) {
      if (lines.size() != patterns.size()) return false;
      for (std::size_t k = 0; k < lines.size(); ++k) {
        if (!std::regex_match(lines[k], std::regex(patterns[k]))) return false;
      }
      return true;
    };
    const auto found = std::ranges::find_if(left, matches);
    if (found == left.end()) {
      std::string logged;
      for (const std::vector<std::string>& lines : left) logged += fmt::format("--\n{}\n", fmt::join(lines, "\n"));
      ADD_FAILURE() << "No thread logged these lines:\n"
                    << fmt::format("{}", fmt::join(patterns, "\n")) << "\n\nThe threads logged:\n"
                    << logged;
      continue;
    }
    left.erase(found);
  }
  EXPECT_THAT(left, IsEmpty()) << "lines of a thread that no expected list names";
}

TEST_F(OrderLogs, AnOrdersLifeAndAZeroLeaveTheirLinesInTheStoredLogs) {
  TLifeIDs ids;
  m_Sandbox.Krovan().SetOrderHandling(sandbox::TOrderHandling::ohRest);
  TConnectorSendOrder order = PetrLimitOrder(Account(), m_strPassword.c_str(), 1, 30.0, 100);
  order.MessageID = -7;
  ids.nFirst = SendOrder(&order);
  ids.nFirstSend = order.MessageID;
  ASSERT_GT(ids.nFirst, 0) << m_Host.Text();
  ids.strFirst = m_Sandbox.Krovan().WaitForOrder().strClOrdID;
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(ids.nFirst) == 0; })) << m_Host.Text();

  TConnectorChangeOrder change{.Version = 1,
                               .AccountID = Account(),
                               .OrderID = {.Version = 0, .LocalOrderID = ids.nFirst, .ClOrderID = nullptr},
                               .Password = m_strPassword.c_str(),
                               .Price = 30.5,
                               .StopPrice = -1,
                               .Quantity = 100};
  ASSERT_EQ(SendChangeOrderV2(&change), BV_OK) << m_Host.Text();
  ids.nChange = change.MessageID;
  ASSERT_TRUE(WaitUntil([&] { return Details(ids.nFirst).Price == 30.5; })) << m_Host.Text();

  m_Sandbox.Krovan().FillOrder(ids.strFirst, 40, 30.5);
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(ids.nFirst) == 1; })) << m_Host.Text();
  m_Sandbox.Krovan().FillOrder(ids.strFirst, 60, 30.5);
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(ids.nFirst) == 2; })) << m_Host.Text();
  ids.nTick = GetNanoTickCount();
  m_Clock.Advance(c_Pause);
  TConnectorTradingAccountPosition held{.Version = 2,
                                        .AccountID = Account(),
                                        .AssetID = {.Version = 0, .Ticker = u"PETR4", .Exchange = u"B"},
                                        .PositionType = 1};
  ASSERT_TRUE(test::WaitUntil([&] { return GetPositionV2(&held) == BV_OK && held.OpenQuantity == 100; }))
      << m_Host.Text();

  TConnectorSendOrder second = PetrLimitOrder(Account(), m_strPassword.c_str(), 1, 29.0, 100);
  second.MessageID = -7;
  ids.nSecond = SendOrder(&second);
  ids.nSecondSend = second.MessageID;
  ASSERT_GT(ids.nSecond, 0) << m_Host.Text();
  ids.strSecond = m_Sandbox.Krovan().WaitForOrder(2).strClOrdID;
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(ids.nSecond) == 0; })) << m_Host.Text();
  TConnectorCancelOrder cancel{.Version = 1,
                               .AccountID = Account(),
                               .OrderID = {.Version = 0, .LocalOrderID = ids.nSecond, .ClOrderID = nullptr},
                               .Password = m_strPassword.c_str()};
  ASSERT_EQ(SendCancelOrderV2(&cancel), BV_OK) << m_Host.Text();
  ids.nCancel = cancel.MessageID;
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(ids.nSecond) == 4; })) << m_Host.Text();

  TConnectorZeroPosition zero{.Version = 2,
                              .AccountID = Account(),
                              .AssetID = {.Version = 0, .Ticker = u"PETR4", .Exchange = u"B", .FeedType = 0},
                              .Password = m_strPassword.c_str(),
                              .Price = 30.5,
                              .PositionType = 1,
                              .MessageID = -7};
  ids.nZero = SendZeroPositionV2(&zero);
  ids.nZeroSend = zero.MessageID;
  ASSERT_GT(ids.nZero, 0) << m_Host.Text();
  ids.strZero = m_Sandbox.Krovan().WaitForOrder(3).strClOrdID;
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(ids.nZero) == 0; })) << m_Host.Text();

  ASSERT_EQ(DLLFinalize(), BV_OK);
  const auto logs = m_Sandbox.Setup().DataFolder() / "Logs";

  // The text log: every line of the life has the head that the clock gives, and the routing lines whose texts are
  // fixed whole are the expected ones, thread by thread.
  static const std::regex head(
      R"(^#([0-9a-f]{4}) #[0-9a-f]{8} 15/03 12:(00:00\.[01]00) \| (?:09|12):(00:00\.[01]00) : (.*)$)");
  const std::vector<std::string_view> textKinds = ExpectedTextKinds();
  TThreadLines textLines;
  bool inLife = false;
  std::istringstream text(FileBytes(logs / "LogDesktop_2023_03_15.log"));
  for (std::string line; std::getline(text, line);) {
    ASSERT_TRUE(line.ends_with('\r')) << line;
    line.pop_back();
    std::smatch parts;
    if (line.find("ConfirmSendOrderWitParam") != line.npos) inLife = true;
    if (!inLife) continue;
    if (line.find("DLLFinalize") != line.npos) break;
    ASSERT_TRUE(std::regex_match(line, parts, head)) << line;
    ASSERT_EQ(parts[2], parts[3]) << line;
    const std::string body = parts[4];
    for (std::string_view tag : {"#Log#Roteamento  ", "#Log#RotOptional "}) {
      if (body.starts_with(tag) && Selected(std::string_view(body).substr(tag.size()), textKinds))
        textLines[parts[1]].push_back(fmt::format("12:{} : {}", parts[2].str(), body));
    }
  }
  ExpectThreads(textLines, ExpectedTextLines(ids));

  const TStructuredLog structured(logs, "2023_03_15");
  const std::vector<std::string_view> entryKinds = ExpectedEntryKinds();
  TThreadLines entries;
  inLife = false;
  for (std::size_t k = 0; k < structured.Count(); ++k) {
    const std::string entry = structured.Text(k);
    if (entry.find(fmt::format("MessageID={} ", ids.nFirstSend)) != entry.npos) inLife = true;
    if (!inLife || !Selected(entry, entryKinds)) continue;
    EXPECT_EQ(structured.Level(k), 3) << entry;
    entries[fmt::format("{:x}", structured.Thread(k))].push_back(TimeOfDay(structured.ServerTime(k)) + " " + entry);
  }
  ExpectThreads(entries, ExpectedEntries(ids));
}

}  // namespace
}  // namespace velmar::test
