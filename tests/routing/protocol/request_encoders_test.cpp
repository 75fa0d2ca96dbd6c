// The requests to a broker, each compared with a frame written out by hand from its layout.
#include <gmock/gmock.h>

#include "order_records.h"
#include "routing/protocol/request_encoders.h"
#include "sandbox/wire.h"
#include "support/krovan_frames.h"
#include "support/log_capture.h"

namespace velmar::test {
namespace {

using sandbox::TFields;
using sandbox::ToHex;
using namespace krovan;

constexpr std::int64_t c_nID = 7;

class RequestEncoders : public testing::Test {
 protected:
  // The frame that the encoder wrote, as hexadecimal text.
  std::string Build(auto encode, auto&&... arguments) {
    const std::size_t nSize = encode(TFrameBuffer(m_arBuffer), arguments...);
    return ToHex(TByteSpan(m_arBuffer).first(nSize));
  }

  // A request of broker 12 with message id 7, as the server must receive it.
  static std::string Expected(TRequest type, const TFields& body) { return ToHex(BrokerRequest(type, c_nID, body)); }

  TLogCapture m_Log;
  std::array<std::uint8_t, c_nMaxRequestSize> m_arBuffer{};
};

// The message of a refused request.
std::string Refusal(auto encode) {
  try {
    encode();
  } catch (const EEncodeOverflow& error) {
    return error.what();
  }
  return "sent";
}

TEST_F(RequestEncoders, AnAssetClassRequestOfAnEmptyAccountIsLaidOutAsDrawn) {
  SubAccountAsset request{.nBrokerID = 12, .nMessageID = 7};
  EXPECT_EQ(Build(BuildSubAccountAssetClassPacket, request),
            "02 04 36 00 0C 00 07 00 00 00 00 00 00 00 36 07 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 03");

  request = {.nBrokerID = 12,
             .strAccountID = "A",
             .strNome = std::string(300, 'n'),
             .nMessageID = 7,
             .nProfileID = 3,
             .curMarginBuy = Currency::FromFloat(1.5),
             .curMarginSell = Currency{-25'000},
             .bDelete = true,
             .acAssetClass = TAssetClass::acFutures,
             .rcRiskCurrency = TPropRiskCurrency::prcUSDT,
             .bAllow = true,
             .bAllowShortSelling = false,
             .rpPermission = TAssetClassPermissions::acpFutOnlyPerp};
  EXPECT_EQ(Build(BuildSubAccountAssetClassPacket, request),
            Expected(TRequest::SubAccountAssetClass, TFields()
                                                         .U8(0)
                                                         .Text8("A")
                                                         .U16BigEndian(300)
                                                         .Raw(std::string(300, 'n'))
                                                         .I32(3)
                                                         .I64(15'000)
                                                         .I64(-25'000)
                                                         .U8(1)
                                                         .U8(2)
                                                         .U8(3)
                                                         .U8(1)
                                                         .U8(0)
                                                         .U8(3)));

  // An account of 255 bytes in the ANSI code page is sent; one that converts to 256 is refused.
  request = {.nBrokerID = 12, .strAccountID = std::string(254, 'a') + "\xC3\xA7", .nMessageID = 7};
  EXPECT_EQ(Build(BuildSubAccountAssetClassPacket, request).size(), 3 * (54 + 255) - 1);
  request.strAccountID = std::string(255, 'a') + "\xC3\xA7";
  EXPECT_EQ(Refusal([&] { Build(BuildSubAccountAssetClassPacket, request); }), "Encode AnsiString Overflow");
}

TEST_F(RequestEncoders, ThePlanEditsSendTheFieldsOfTheirAnswers) {
  SubAccountPlanEditRequest plan{.nBrokerID = 12,
                                 .nMessageID = 7,
                                 .strAccountID = "A",
                                 .strNome = "Jo\xC3\xA3o",  // four bytes in the ANSI code page
                                 .nProfileID = 3,
                                 .curLimitePerdaDiaria = {1},
                                 .curLimitePerdaMes = {3},
                                 .curLimiteDrawdownDiario = {2},
                                 .curLimiteDrawdownMensal = {4},
                                 .bBloqueiaPrecoMedio = true,
                                 .curLimitePerdaTotal = {5},
                                 .curLimiteGanhoTotal = {6},
                                 .nLimitePerdasConsecutivas = 8,
                                 .nLimiteNumeroOperacoes = 9,
                                 .RiskCurrency = TPropRiskCurrency::prcUSD};
  EXPECT_EQ(Build(BuildSubAccountPnlBlockPacket, plan), Expected(TRequest::SubAccountPnlBlock, TFields()
                                                                                                   .U8(0)
                                                                                                   .Text8("A")
                                                                                                   .U16BigEndian(4)
                                                                                                   .Raw("Jo\xE3o")
                                                                                                   .U8(2)
                                                                                                   .I32(3)
                                                                                                   .I32(9)
                                                                                                   .I32(8)
                                                                                                   .I64(1)
                                                                                                   .I64(2)
                                                                                                   .I64(3)
                                                                                                   .I64(4)
                                                                                                   .I64(5)
                                                                                                   .I64(6)
                                                                                                   .U8(1)));

  const SubAssetRisk risk{.nBrokerID = 12,
                          .nMessageID = 7,
                          .strAccountID = "A",
                          .nProfileID = 3,
                          .acAssetClass = TAssetClass::acOptions,
                          .strAssetName = "BTC",
                          .bEnabled = true,
                          .bDelete = false,
                          .rpRiskPermission = TAssetRiskPermissions::arpQuotation};
  EXPECT_EQ(
      Build(BuildSubAccountAssetRiskPacket, risk),
      Expected(TRequest::SubAccountAssetRisk, TFields().U8(0).Text8("A").I32(3).U8(3).Text8("BTC").U8(1).U8(0).U8(2)));

  SubAccountPlanListRequest list{12, 7, "A", 3, {{"X", 'B', true}, {"YZ", 'F', false}}};
  EXPECT_EQ(Build(BuildSubAccountPlanAssetListPacket, list),
            Expected(TRequest::PlanAssetList,
                     TFields().I32(1).Text8("A").I32(3).I32(2).Text8("X").U8('B').U8(1).Text8("YZ").U8('F').U8(0)));
  // 1,000 assets of 8 bytes each do not fit the frame.
  list.lstAssetsAllowed.assign(1'000, {"PETR4", 'B', true});
  EXPECT_EQ(Refusal([&] { Build(BuildSubAccountPlanAssetListPacket, list); }), "Encode AnsiString Overflow");
}

TEST_F(RequestEncoders, APlanGoesOutWholeWithItsOperationalLimitInTenThousandths) {
  const SubAccountPlanEditRequest plan{.nBrokerID = 12,
                                       .nMessageID = 7,
                                       .strAccountID = "A",
                                       .strNome = std::string(300, 'p'),
                                       .nProfileID = 1,
                                       .nPosicaoMaximaMiniBMF = 2,
                                       .nPosicaoMaximaDIBMF = 3,
                                       .curLimitePerdaDiaria = {4},
                                       .curLimitePerdaMes = {5},
                                       .bHabilitadoBovespa = true,
                                       .bHabilitadoBMF = false,
                                       .bHabilitadoForex = true,
                                       .bVendaDescoberto = true,
                                       .bHabilitadoFracionario = false,
                                       .bHabilitadoOpcoes = true,
                                       .bVendaDescobertoOpcoes = false,
                                       .nLongCapitalPosition = 6,
                                       .nShortCapitalPosition = 7,
                                       .nLongCapitalPositionOpcoes = 8,
                                       .nShortCapitalPositionOpcoes = 9,
                                       .curLimiteDrawdownDiario = {10},
                                       .curLimiteDrawdownMensal = {11},
                                       .bValid = true,
                                       .bZeragemEnabled = true,
                                       .bZeragemBMF = false,
                                       .bZeragemBovespa = true,
                                       .nZeragemMinutos = 12,
                                       .bBloqueiaPrecoMedio = true,
                                       .curLimitePerdaTotal = {13},
                                       .curLimiteGanhoTotal = {14},
                                       .nLimitePerdasConsecutivas = 15,
                                       .nLimiteNumeroOperacoes = 16,
                                       .dtHorarioBloqueio = 0.75,
                                       .RiskCurrency = TPropRiskCurrency::prcBRL,
                                       .dOperationalLimit = 1234.56789,
                                       .bAllowedAllAssets = true};
  EXPECT_EQ(Build(BuildSubAccountPlanDescPacket, plan), Expected(TRequest::PlanDesc, TFields()
                                                                                         .Text8("A")
                                                                                         .U8(0x01)
                                                                                         .U8(0x2C)
                                                                                         .Raw(std::string(300, 'p'))
                                                                                         .I32(1)
                                                                                         .I32(2)
                                                                                         .I64(4)
                                                                                         .I64(5)
                                                                                         .U8(1)
                                                                                         .U8(0)
                                                                                         .U8(1)
                                                                                         .U8(0)
                                                                                         .U8(1)
                                                                                         .U8(0)
                                                                                         .I32(6)
                                                                                         .I32(7)
                                                                                         .I32(8)
                                                                                         .I32(9)
                                                                                         .I64(10)
                                                                                         .I64(11)
                                                                                         .U8(1)
                                                                                         .I32(3)
                                                                                         .U8(1)
                                                                                         .U8(0)
                                                                                         .U8(1)
                                                                                         .I32(12)
                                                                                         .U8(1)
                                                                                         .I64(13)
                                                                                         .I64(14)
                                                                                         .I32(15)
                                                                                         .I32(16)
                                                                                         .Double(0.75)
                                                                                         .U8(1)
                                                                                         .I64(12'345'679)
                                                                                         .U8(1)));
  // An operational limit that ten-thousandths cannot hold is refused, not wrapped.
  for (const double limit : {std::numeric_limits<double>::quiet_NaN(), 1e300}) {
    SubAccountPlanEditRequest bad = plan;
    bad.dOperationalLimit = limit;
    EXPECT_THROW(Build(BuildSubAccountPlanDescPacket, bad), Exception) << limit;
  }
}

TEST_F(RequestEncoders, TheOtherSubAccountRequestsAreLaidOutAsDrawn) {
  const KrovanOrderHistoryRec list{.nBrokerID = 12, .strAccountID = "A", .nMessageID = 7};
  EXPECT_EQ(Build(BuildSubAccountPacket, list), Expected(TRequest::SubAccounts, TFields().Text8("A")));

  const SubAccountEditRequest edit{.nBrokerID = 12,
                                   .nMessageID = 7,
                                   .strAccountID = "A",
                                   .strSubAccountID = "S",
                                   .strNomeTitular = "Jo\xC3\xA3o",
                                   .bValid = true,
                                   .bHabilitado = false,
                                   .nSubAccountPlanoID = -2,
                                   .nSubAccountOfficeID = 9,
                                   .ResetType = TResetType::rrtTotal};
  EXPECT_EQ(Build(BuildSubAccountDescPacket, edit),
            Expected(TRequest::SubAccountDesc,
                     TFields().Text8("A").Text8("S").U16BigEndian(4).Raw("Jo\xE3o").U8(1).U8(0).I32(-2)));
  EXPECT_EQ(Build(BuildSubAccountLimitResetPacket, edit),
            Expected(TRequest::SubAccountLimitReset, TFields().Text8("A").Text8("S").U8(1)));

  const ForexPrefixRequest prefix{.nMessageID = 7,
                                  .nBrokerID = 0x1'000C,
                                  .strAccountID = "A",
                                  .nPlanoID = 5,
                                  .strPrefix = "WIN",
                                  .nBolsa = 'F',
                                  .nQtd = 0x1'0000'0002,
                                  .bHabilitado = true,
                                  .bValid = false};
  EXPECT_EQ(Build(BuildSubAccountPlanPrefixPacket, prefix),
            Expected(TRequest::PlanPrefix,
                     TFields().I32(5).U16(12).Text8("A").U8('F').Text8("WIN").U8(1).I64(0x1'0000'0002).U8(0).U8(0)));

  const SubAccountGroupEditRequest group{.nBrokerID = 12,
                                         .nMessageID = 7,
                                         .strAccountID = "A",
                                         .strSubAccountID = "S",
                                         .strName = "G",
                                         .nSubAccountGroupID = 4,
                                         .bValid = true,
                                         .bEnabled = true};
  EXPECT_EQ(
      Build(BuildSubAccountGroupDescPacket, group),
      Expected(TRequest::SubAccountGroupDesc, TFields().Text8("A").Text8("S").U16BigEndian(1).Raw("G").I32(4).U8(1)));
  SubAccountGroupEditRequest leaving = group;
  leaving.bValid = false;
  EXPECT_EQ(Build(BuildSubAccountGroupInsertionPacket, leaving),
            Expected(TRequest::SubAccountGroupInsertion, TFields().Text8("A").Text8("S").I32(4).U8(0)));
  EXPECT_EQ(Build(BuildSubAccountPropEditPacket, SubAccountPropEditRequest{12, 7, "A", true}),
            Expected(TRequest::SubAccountPropEdit, TFields().Text8("A").U8(1)));

  const TFields brokerage = TFields().I64(12'345).Double(0.05).Double(0.0025).Double(45'000);
  EXPECT_EQ(Build(BuildSubAccountBrokeragePacket, KrovanSubAccountBrokerageRec{.nBrokerID = 12,
                                                                               .nMessageID = 7,
                                                                               .strAccountID = "A",
                                                                               .curBrokerage = {12'345},
                                                                               .sISSTax = 0.05,
                                                                               .sEmoluments = 0.0025,
                                                                               .dtStart = 45'000}),
            Expected(TRequest::SubAccountBrokerage, TFields().Text8("A").Append(brokerage)));
  EXPECT_EQ(Build(BuildSubAccountBrokeragePrefixPacket, KrovanSubAccountBrokeragePrefixRec{.nBrokerID = 12,
                                                                                           .nMessageID = 7,
                                                                                           .strAccountID = "A",
                                                                                           .strPrefix = "WIN",
                                                                                           .nBolsa = 'F',
                                                                                           .bValid = true,
                                                                                           .bPerOrder = false,
                                                                                           .curBrokerage = {12'345},
                                                                                           .sISSTax = 0.05,
                                                                                           .sEmoluments = 0.0025,
                                                                                           .dtStart = 45'000}),
            Expected(TRequest::SubAccountBrokeragePrefix,
                     TFields().Text8("A").U8('F').Text8("WIN").U8(1).U8(0).Append(brokerage)));
  EXPECT_EQ(Build(BuildSubAccountCriptoBrokeragePacket,
                  KrovanSubAccountCriptoBrokerageRec{.nBrokerID = 12,
                                                     .nMessageID = 7,
                                                     .strAccountID = "A",
                                                     .nAssetClass = TAssetClass::acSpot,
                                                     .curBrokerage = {12'345},
                                                     .sISSTax = 0.05,
                                                     .sEmoluments = 0.0025,
                                                     .dtStart = 45'000,
                                                     .CostCurrency = TPropRiskCurrency::prcBTC}),
            Expected(TRequest::SubAccountCriptoBrokerage, TFields().Text8("A").U8(1).U8(6).Append(brokerage)));

  EXPECT_EQ(Build(BuildChangeAccountNamePacket, AccountInfo{7, 12, "A", "S", "Novo"}),
            Expected(TRequest::ChangeAccountName, TFields().Text16("A").Text16("S").Text16("Novo")));
  EXPECT_TRUE(
      m_Log.Contains("TKrovanProtocolDecoder.BuildChangeAccountNamePacket : BrokerID=12 Account=A "
                     "SubAccount=S MessageID=7"))
      << m_Log.Text();
}

TEST_F(RequestEncoders, TheRiskEditsAreLaidOutAsDrawn) {
  EXPECT_EQ(Build(BuildRiskSubscribePacket, KrovanRiskSubscribeRec{12, 7}),
            "02 04 18 00 0C 00 07 00 00 00 00 00 00 00 0F 07 00 00 00 00 00 00 00 03");
  EXPECT_EQ(Build(BuildRiskRequestAllocationPacket, KrovanRiskAllocationRec{12, 7, "A", true}),
            Expected(TRequest::RiskAllocation, TFields().Text8("A").U8(1)));

  KrovanRiskAccountRec account{.nBrokerID = 12,
                               .nMessageID = 7,
                               .strPassword = "pw",
                               .strAccount = "A",
                               .nGroupID = 2,
                               .bEnabled = true,
                               .bHabilitadoOperarNegativo = false,
                               .curBovCapitalPerOrder = {1},
                               .curBovLongCapitalMargin = {2},
                               .curBovShortCapitalMargin = {3},
                               .curBovOptionsCapitalPerOrder = {4},
                               .curBovOptionsLongCapitalMargin = {5},
                               .curBovOptionsShortCapitalMargin = {6},
                               .nBalanceLimitRatio = -3,
                               .nPositionLimitRatio = 4,
                               .curMarginBMF = {7},
                               .tmUpdate = TTypeMargem::tmThreshold,
                               .dtLastUpdate = 9,
                               .dThreshold = 9,
                               .bRendaFixa = true,
                               .nBondsRatio = 8};
  account.lstPrefixRisk.emplace_back();
  EXPECT_EQ(Build(BuildRiskAccountEditPacket, account), Expected(TRequest::RiskAccountEdit, TFields()
                                                                                                .Text8("pw")
                                                                                                .Text8("A")
                                                                                                .I32(2)
                                                                                                .U8(1)
                                                                                                .U8(0)
                                                                                                .I64(1)
                                                                                                .I64(2)
                                                                                                .I64(3)
                                                                                                .I64(4)
                                                                                                .I64(5)
                                                                                                .I64(6)
                                                                                                .I64(-3)
                                                                                                .I64(4)
                                                                                                .I64(7)
                                                                                                .I32(8)
                                                                                                .U8(1)));

  EXPECT_EQ(
      Build(BuildRiskPrefixEditPacket, KrovanRiskPrefixRec{.nBrokerID = 12,
                                                           .nMessageID = 7,
                                                           .strPassword = "pw",
                                                           .strAccount = "A",
                                                           .bValid = true,
                                                           .strPrefix = "WIN",
                                                           .nBolsa = 'F',
                                                           .bEnabled = false,
                                                           .nQtdPerOrder = 10,
                                                           .nQtdLongLimit = 20,
                                                           .nQtdShortLimit = -1,
                                                           .curMargin = {40},
                                                           .bRendaFixa = true}),
      Expected(
          TRequest::RiskPrefixEdit,
          TFields().Text8("pw").Text8("A").Text8("WIN").U8('F').U8(1).U8(0).I64(10).I64(20).I64(-1).I64(40).U8(1)));

  const KrovanRiskGroupRec group{.nBrokerID = 12,
                                 .nMessageID = 7,
                                 .strPassword = "pw",
                                 .bValid = true,
                                 .nGroupID = 4,
                                 .strName = std::string(300, 'g'),
                                 .bEnabled = false,
                                 .bHabilitadoBov = true,
                                 .bHabilitadoBMF = false,
                                 .bHabilitadoOpc = false,
                                 .bHabilitadoFrac = true,
                                 .bHabilitadoTermo = false,
                                 .bHabilitadoIndices = true,
                                 .bVendaDescoberto = true,
                                 .bVendaDescobertoOpc = false,
                                 .bHabilitadoTesouro = true,
                                 .bHabilitadoOpcBMF = true,
                                 .bHabilitadoETF = false,
                                 .bZeragemEnabled = true,
                                 .bZeragemBMF = false,
                                 .bZeragemBovespa = true,
                                 .nZeragemMinutos = 30,
                                 .bRendaFixa = false};
  // Valid, then enabled, stocks, futures, short selling, options, odd lots, forwards, indexes, uncovered options,
  // funds, options on futures and the three zeroing flags.
  EXPECT_EQ(Build(BuildRiskGroupEditPacket, group), Expected(TRequest::RiskGroupEdit, TFields()
                                                                                          .Text8("pw")
                                                                                          .I32(4)
                                                                                          .Text16(std::string(300, 'g'))
                                                                                          .U8(1)
                                                                                          .U8(0)
                                                                                          .U8(1)
                                                                                          .U8(0)
                                                                                          .U8(1)
                                                                                          .U8(0)
                                                                                          .U8(1)
                                                                                          .U8(0)
                                                                                          .U8(1)
                                                                                          .U8(0)
                                                                                          .U8(0)
                                                                                          .U8(1)
                                                                                          .U8(1)
                                                                                          .U8(0)
                                                                                          .U8(1)
                                                                                          .I32(30)
                                                                                          .U8(0)));

  // The 32-bit message id goes out sign-extended in both of its places.
  EXPECT_EQ(Build(BuildRiskLimitsSubscribePacket, KrovanRiskLimitsSubscribeRec{12, -5, "A", true}),
            ToHex(BrokerRequest(TRequest::RiskLimitsSubscribe, -5, TFields().Text8("A").U8(1))));
  EXPECT_THAT(Build(BuildRiskLimitsSubscribePacket, KrovanRiskLimitsSubscribeRec{12, -5, "A", true}),
              testing::StartsWith("02 04 1B 00 0C 00 FB FF FF FF FF FF FF FF 35 FB FF FF FF FF FF FF FF"));

  for (const auto& line : {"TKrovanProtocolDecoder.BuildRiskAccountEditPacket BrokerID=12 AccountID=A",
                           "TKrovanProtocolDecoder.BuildRiskPrefixEditPacket BrokerID=12 AccountID=A",
                           "TKrovanProtocolDecoder.BuildRiskGroupEditPacket BrokerID=12 GroupName=ggg"}) {
    EXPECT_TRUE(m_Log.Contains(line)) << line;
  }
}

KrovanNewOrderRec Order() { return PetrLimitBuy(7, 12); }

TEST_F(RequestEncoders, AnOrderCarriesASubAccountOfAnyLengthAndEachTextWithinItsPrefix) {
  KrovanNewOrderRec order = Order();
  order.strSubAccountID.assign(300, 's');
  order.strSenha.clear();
  order.AssetID.nBolsa = 0;
  NewOrderRequest expected{.nMessageID = 7,
                           .strPassword = "",
                           .nExchange = ' ',
                           .Terms = {.nScaledPrice = 100'312},
                           .strSubAccount = std::string(300, 's')};
  EXPECT_EQ(Build(BuildNewOrderPacket, order, std::uint8_t{2}), ToHex(expected.Bytes()));
  expected.Terms.nScaledPrice.reset();
  EXPECT_EQ(Build(BuildNewOrderPacket, order, std::uint8_t{3}), ToHex(expected.Bytes()));

  KrovanNewOrderRec change = Order();
  change.strClOrdID = "C1";
  change.nMaxFloor = 10;
  change.strOperatorID = "op";
  OrderChangeRequest changed{
      .nMessageID = 7, .strClOrdID = "C1", .Terms = {.nScaledPrice = 100'312}, .nMaxFloor = 10, .strOperator = "op"};
  EXPECT_EQ(Build(BuildOrderChangePacket, change, std::uint8_t{2}), ToHex(changed.Bytes()));
  changed.Terms.nScaledPrice.reset();
  EXPECT_EQ(Build(BuildOrderChangePacket, change, std::uint8_t{3}), ToHex(changed.Bytes()));

  order.strMEMO.assign(256, 'm');
  EXPECT_EQ(Refusal([&] { Build(BuildNewOrderPacket, order, std::uint8_t{3}); }), "Encode AnsiString Overflow");
  // A price that ten-thousandths cannot hold is refused, not wrapped.
  order = Order();
  order.dPrice = 1e300;
  EXPECT_THROW(Build(BuildNewOrderPacket, order, std::uint8_t{2}), Exception);
}

TEST_F(RequestEncoders, ADirectTicketSendsItsAssetAsItIsHeld) {
  const TSendBoletaDireta ticket{.nBrokerID = 12,
                                 .nMessageID = 7,
                                 .nVelmarID = 77,
                                 .strPassword = "pw",
                                 .AssetID = {"PETR4", 0},
                                 .dPrice = 10.5,
                                 .nQtd = 100,
                                 .strInvestorID = "I",
                                 .strDeskID = "D",
                                 .strMemoID = "M",
                                 .BuyAccDesc = {.strAccountID = "B1"},
                                 .SellAccDesc = {.strAccountID = "S1"},
                                 .nCrossedIndicator = -3,
                                 .strOperatorID = "op"};
  EXPECT_EQ(Build(BuildBoletaDireta, ticket), Expected(TRequest::DirectTicket, TFields()
                                                                                   .I64(77)
                                                                                   .Text8("pw")
                                                                                   .Text8("PETR4")
                                                                                   .U8(0)
                                                                                   .Double(10.5)
                                                                                   .I64(100)
                                                                                   .Text8("I")
                                                                                   .Text8("D")
                                                                                   .Text8("M")
                                                                                   .Text8("B1")
                                                                                   .Text8("S1")
                                                                                   .I32(-3)
                                                                                   .Text8("op")));
  EXPECT_EQ(
      Build(BuildConfirmOrderPacket,
            ConfirmationRec{.nBrokerID = 12, .strAccount = "A", .strResultID = "R", .bConfirm = true, .nMessageID = 7}),
      Expected(TRequest::ConfirmationAnswer, TFields().Text8("A").Text8("R").U8(1)));
  EXPECT_EQ(Build(BuildOrderCancelPacket, KrovanOrderCancelRec{.nMessageID = 7,
                                                               .nBrokerID = 12,
                                                               .strAccountID = "A",
                                                               .strClOrdID = "C1",
                                                               .strSenha = "pw",
                                                               .strOperatorID = "op",
                                                               .ostOrigin = TOrderOrigin{99},
                                                               .nStrategyID = 5,
                                                               .nWalletID = 6}),
            ToHex(CancelRequest{.nMessageID = 7, .strOperator = "op"}.Bytes()));
}

// With a gain rule of price delta 2.5 and stop delta 1, and a loss rule the same with a stop rule.
StrategyDefinitionRec Bracket() {
  const StrategyOrderRule rule{.dQtdRatio = 1,
                               .OrderType = TOrderType::botLimit,
                               .dPriceDelta = 2.5,
                               .dStopDelta = 1,
                               .dStopOffset = 0.5,
                               .strStopRule = "template",
                               .StopRule = {.dTrailFreq = 9}};
  StrategyOrderRule withStop = rule;
  withStop.bUseStopRule = true;
  withStop.StopRule = {.bEnabledBreak = true,
                       .dBreakTrigger = 1,
                       .dBreakOffset = 2,
                       .dTrailTrigger = 3,
                       .dTrailOffset = 4,
                       .dTrailFreq = 5,
                       .PriceAdjust = PriceAdjustType{1}};
  return {.nStrategyID = -1,
          .strName = "oco",
          .bEnabledGain = true,
          .bEnabledLoss = true,
          .bEnableHour = true,
          .dtHourClose = 0.75,
          .lstProfitRules = {rule},
          .lstLossRules = {withStop},
          .bIntraday = true};
}

TFields BracketFields() {
  return OcoDefinition{.nStrategyID = -1,
                       .strName = "oco",
                       .bGain = true,
                       .bLoss = true,
                       .bCloseAtHour = true,
                       .dtHour = 0.75,
                       .bIntraday = true,
                       .lstGain = {{.nOrderType = 2, .dFirstDelta = 2.5, .dSecondDelta = 2.5, .dStopOffset = 0.5}},
                       .lstLoss = {{.nOrderType = 2,
                                    .dFirstDelta = 1,
                                    .dSecondDelta = 1,
                                    .dStopOffset = 0.5,
                                    .Stop = StopRule{.bBreakEven = true,
                                                     .dBreakTrigger = 1,
                                                     .dBreakOffset = 2,
                                                     .dTrailTrigger = 3,
                                                     .dTrailOffset = 4,
                                                     .dTrailStep = 5,
                                                     .nPriceAdjust = 1}}}}
      .Fields();
}

TEST_F(RequestEncoders, AnOrderActionSendsItsOrderFieldsAndBracketOnlyWhereTheyBelong) {
  using enum TActionRequestType;
  KrovanActionRec action{.AccDesc = {12, "A", "S", 0x1'0000'0005, -2},
                         .nMessageID = 7,
                         .nVelmarID = 77,
                         .strOperatorID = "op",
                         .strDeskID = "D",
                         .strMemoID = "M",
                         .strSenha = "pw",
                         .AssetID = {"WIN", 0},
                         .ostOrderSource = TOrderOrigin{99},
                         .artAction = artCancelOrders,
                         .octClosingType = TOrderClosingType{3},
                         .nQtd = -1,
                         .aemMode = TActionExecutionMode{2},
                         .bstDayTrade = TBrokerStrategyType::stDayTrade,
                         .pStrategy = Bracket()};
  const auto head = [](std::uint8_t nAction) {
    return TFields()
        .U8(2)
        .Text8("A")
        .Text8("S")
        .Text8("op")
        .I64(0x1'0000'0005)
        .Text8("D")
        .Text8("M")
        .Text8("pw")
        .U8(99)
        .U8(nAction)
        .Text8("WIN")
        .U8(' ')
        .I32(-2);
  };
  const TFields orders = TFields().I64(77).U8(3).I64(-1).U8(2).I32(1002);
  EXPECT_EQ(Build(BuildOrderActionPacket, action), Expected(TRequest::OrderAction, head(0).U8(0)));
  for (const TActionRequestType kind : {artCancelThenZero, artZeroPosition}) {
    action.artAction = kind;
    EXPECT_EQ(Build(BuildOrderActionPacket, action),
              Expected(TRequest::OrderAction, head(Ord(kind)).Append(orders).U8(0)))
        << EnumName(kind);
  }
  for (const TActionRequestType kind : {artInvertPosition, artCancelThenInvert}) {
    action.artAction = kind;
    EXPECT_EQ(Build(BuildOrderActionPacket, action),
              Expected(TRequest::OrderAction, head(Ord(kind)).Append(orders).U8(1).Append(BracketFields())))
        << EnumName(kind);
  }
  action.pStrategy.reset();
  EXPECT_EQ(Build(BuildOrderActionPacket, action), Expected(TRequest::OrderAction, head(4).Append(orders).U8(0)));
}

TEST_F(RequestEncoders, ABracketSendsOneDeltaInBothSlotsAndAStopRuleOnlyWhenItIsUsed) {
  std::optional<StrategyDefinitionRec> definition = Bracket();
  const KrovanNewOrderRec order = Order();
  const TFields head = TFields()
                           .Text8("A")
                           .Text8("S")
                           .Text8("pw")
                           .I64(77)
                           .Text8("PETR4")
                           .U8('B')
                           .Double(10.03125)
                           .Double(9)
                           .I64(100)
                           .I64(0)
                           .U8(0)
                           .Double(0)
                           .U8(2)
                           .U8(1)
                           .U8(99)
                           .I32(1002);
  const TFields tail = TFields().I32(7).I32(0).Text8("").Text8("").Text8("\xE7\x80").I64(-1);
  EXPECT_EQ(Build(BuildOrderStrategyPacket, order, definition),
            Expected(TRequest::OrderStrategy, TFields().Append(head).U8(1).Append(BracketFields()).Append(tail)));
  std::optional<StrategyDefinitionRec> none;
  EXPECT_EQ(Build(BuildOrderStrategyPacket, order, none),
            Expected(TRequest::OrderStrategy, TFields().Append(head).U8(0).Append(tail)));

  // A definition without rules: id, name, three flags, the hour, intraday and the two counts.
  StrategyModifyRec change{.nBrokerID = 12,
                           .strAccountID = "A",
                           .strSubAccountID = "S",
                           .nMessageID = 7,
                           .strPassword = "pw",
                           .strClOrdID = "C1",
                           .Strategy = {.nStrategyID = 4, .strName = "ab", .dtHourClose = 0.5}};
  const std::string frame = Build(BuildOCOStrategyChange, change);
  EXPECT_EQ(frame, Expected(TRequest::StrategyChange, TFields()
                                                          .Text8("A")
                                                          .Text8("S")
                                                          .Text8("pw")
                                                          .Text8("C1")
                                                          .I64(4)
                                                          .Text8("ab")
                                                          .Zeros(3)
                                                          .Double(0.5)
                                                          .U8(0)
                                                          .I32(0)
                                                          .I32(0)));
  EXPECT_EQ((frame.size() + 1) / 3, 23U + 2 + 2 + 3 + 3 + (8 + 1 + 2 + 3 + 8 + 1 + 4 + 4) + 1);
  EXPECT_TRUE(m_Log.Contains("TKrovanProtocolDecoder.BuildOCOPreviewChange : StrategyID=4")) << m_Log.Text();

  // A closing hour that is no time goes out switched off, and the request keeps the hour it was given.
  change.Strategy = {.nStrategyID = 4, .strName = "ab", .bEnableHour = true, .dtHourClose = 1e300};
  EXPECT_EQ(Build(BuildOCOStrategyChange, change), Expected(TRequest::StrategyChange, TFields()
                                                                                          .Text8("A")
                                                                                          .Text8("S")
                                                                                          .Text8("pw")
                                                                                          .Text8("C1")
                                                                                          .I64(4)
                                                                                          .Text8("ab")
                                                                                          .Zeros(3)
                                                                                          .Double(0)
                                                                                          .U8(0)
                                                                                          .I32(0)
                                                                                          .I32(0)));
  EXPECT_TRUE(change.Strategy.bEnableHour);
  EXPECT_EQ(change.Strategy.dtHourClose, 1e300);

  EXPECT_EQ(Build(BuildRequestOCOStrategiesPacket,
                  KrovanOrderHistoryRec{.nBrokerID = 12, .strAccountID = "A", .nMessageID = 7}),
            Expected(TRequest::ActiveStrategies, TFields().Text8("A")));
}

TEST_F(RequestEncoders, ABracketOnAPositionCarriesThePositionAsTheClientSeesIt) {
  StrategyPositionRec request{.nBrokerID = 12,
                              .strAccountID = "A",
                              .strSubAccountID = "S",
                              .strOperatorID = "op",
                              .AssetID = {"WIN", 'F'},
                              .nMessageID = 7,
                              .strPassword = "pw",
                              .Strategy = Bracket(),
                              .stStrategy = TBrokerStrategyType::stDayTrade,
                              .nWalletID = 0x1'0000'0003,
                              .bAdjustAlowed = true,
                              .nHedgeID = -4,
                              .ostOrigin = TOrderOrigin{99},
                              .nEventID = 0x1'0000'0008,
                              .dtEventDate = 45'000.5,
                              .nCurrPos = -300,
                              .bosCurrPosSide = TOrderSide::bosSell};
  EXPECT_EQ(Build(BuildPositionStrategyPacket, request, TOrderValidity::btfGoodTillCancel),
            Expected(TRequest::PositionStrategy, TFields()
                                                     .Text8("A")
                                                     .Text8("S")
                                                     .Text8("pw")
                                                     .Text8("WIN")
                                                     .U8('F')
                                                     .I32(1002)
                                                     .Append(BracketFields())
                                                     .U8(Code(TOrderValidity::btfGoodTillCancel))
                                                     .I32(3)
                                                     .U8(1)
                                                     .I32(-4)
                                                     .Text8("op")
                                                     .U8(99)
                                                     .I64(0x1'0000'0008)
                                                     .Double(45'000.5)
                                                     .I64(-300)
                                                     .U8(Code(TOrderSide::bosSell))));
}

}  // namespace
}  // namespace velmar::test
