// The requests to a broker, each compared with a frame written out by hand from its layout.
#include <gmock/gmock.h>

#include "order_records.h"
#include "platform/text.h"
#include "routing/protocol/account_encoders.h"
#include "routing/protocol/order_encoders.h"
#include "routing/protocol/risk_encoders.h"
#include "routing/protocol/sub_account_encoders.h"
#include "sandbox/wire.h"
#include "support/krovan_frames.h"
#include "support/krovan_request_frames.h"
#include "support/log_capture.h"

namespace velmar::test {
namespace {

using sandbox::TFields;
using sandbox::ToHex;
using namespace krovan;

// RequestBytes puts this id into the expected frame, so the records that the tests encode must
// carry 7 as well. A test with another id has to call RequestBytes itself.
constexpr std::int64_t c_nID = 7;

// Each test fills a client record, has its encoder write it, and compares the bytes with those of
// a second record that describes the frame. The two sides name their fields separately, so a field
// that is swapped, missing or of the wrong width shows as a difference in the hexadecimal text.
class RequestEncoders : public testing::Test {
 protected:
  // The frame that the encoder wrote, as hexadecimal text.
  std::string Build(auto encode, auto&&... arguments) {
    // The size that the encoder returns decides how much is compared. The buffer is not cleared
    // between two builds of one test, so bytes of a longer frame may still lie behind a shorter
    // one. The arguments reach the encoder as lvalues, which lets a test check afterwards that its
    // record was left as it was.
    const std::size_t nSize = encode(TFrameBuffer(m_arBuffer), arguments...);
    return ToHex(TByteSpan(m_arBuffer).first(nSize));
  }

  // A request of broker 12 with message id 7, as the server must receive it.
  template <class TRecord>
  static std::string Expected(const TRecord& request) {
    // Fields that a test does not name keep the defaults of TRecord. A value changed in the client
    // record therefore needs its counterpart named here if it travels.
    return ToHex(RequestBytes(request, c_nID));
  }

  // Captures from the start of each test, because several encoders also log a line that the tests
  // look for after the build.
  TLogCapture m_Log;
  // Its size is the room that an encoder gets, so the refusals of oversized lists depend on
  // c_nMaxRequestSize.
  std::array<std::uint8_t, c_nMaxRequestSize> m_arBuffer{};
};

// The message of a refused request.
std::string Refusal(auto encode) {
  // Catches the overflow error and nothing else. An exception of an unrelated type leaves this
  // function and fails the test, so it cannot pass for a refusal.
  try {
    encode();
  } catch (const EEncodeOverflow& error) {
    return error.what();
  }
  // Differs from the overflow text, so a comparison with that text fails when the encoder accepts
  // what it had to refuse.
  return "sent";
}

// A run of numbers and gaps goes in whole where it fits, and a frame that it or the end byte overruns is refused.
TEST(KrovanWriter, ARunOfNumbersGoesInWholeOrRefusesTheFrame) {
  // Exactly the size of the frame: 4 bytes of header, 2 + 8 + 1 + 3 + 2 of fields and gap, and the
  // end byte make 21, which is the 15 00 of the length in the header.
  std::array<std::uint8_t, 21> buffer{};
  // A negative value shows both widths: eight bytes FE FF ... FF when written whole, and the low
  // two, FE FF, when written as a 16-bit number.
  const std::int64_t id = -2;
  const auto write = [&](std::size_t room) {
    TKrovanWriter out(TFrameBuffer(buffer).first(room), 4);
    out.Fields(std::uint16_t{0x0102}, id, true, Reserved{3}, As<std::uint16_t>(id));
    return ToHex(TByteSpan(buffer).first(out.Finish()));
  };
  // The expected digits pass through HexToBytes and ToHex so that both sides have the same
  // spacing, which lets the literal be split by field. Numbers go out with their low byte first:
  // 0x0102 becomes 02 01.
  EXPECT_EQ(write(21), ToHex(HexToBytes("02041500"
                                        "0201"
                                        "FEFFFFFFFFFFFFFF"
                                        "01"
                                        "000000"
                                        "FEFF"
                                        "03")));
  // With 20 bytes the fields fit and the end byte does not; with 19 the last field lacks one byte;
  // with 4 there is room for the header alone.
  for (const std::size_t room : {20, 19, 4}) {
    EXPECT_EQ(Refusal([&] { write(room); }), "Encode AnsiString Overflow") << room;
  }
}

// A run of numbers and gaps that is all there is read at once, a flag being any byte but 0; one that is cut short is
// read field by field, so what comes before the cut is read, a gap takes what is left and the next field is missing.
TEST(KrovanReader, ARunOfNumbersIsReadAtOnceOrFieldByField) {
  std::uint16_t word = 0;
  bool flag = false;
  std::int64_t wide = 0;
  std::uint8_t last = 0;
  // Twelve bytes: 02 01 for the word, four that the gap skips, 02 for the flag, FE FF FF FF for a
  // 32-bit -2 and 09 for the last field. The -2 must be sign-extended on its way into the 64-bit
  // variable, or it would read as 4,294,967,294.
  const TBytes whole = HexToBytes("0201AABBCCDD02FEFFFFFF09");
  TKrovanReader in(whole);
  in.Fields(word, Reserved{4}, flag, As<std::int32_t>(wide), last);
  EXPECT_EQ(std::tuple(word, flag, wide, last), std::tuple(0x0102, true, -2, 9));
  EXPECT_TRUE(in.AtEnd());

  // Cleared so that the last check proves a new read: the first reader left the same 0x0102 here.
  word = 0;
  const TBytes cut = HexToBytes("0201AABB");
  // Of the four bytes, the word takes two and the gap of four has to make do with the other two.
  // Nothing is left for the flag, and that is where the error comes from, not from the gap.
  TKrovanReader shortOne(cut);
  EXPECT_THROW(shortOne.Fields(word, Reserved{4}, flag), EReadError);
  EXPECT_EQ(word, 0x0102);
}

TEST_F(RequestEncoders, AnAssetClassRequestOfAnEmptyAccountIsLaidOutAsDrawn) {
  SubAccountAsset request{.nBrokerID = 12, .nMessageID = 7};
  // Written out as raw bytes, so it also holds the helpers behind Expected to the layout. The
  // value 36 stands in two places: in the length, as the 54 bytes of the frame, and at offset 14,
  // between the two copies of the message id, where the request's code goes.
  EXPECT_EQ(Build(BuildSubAccountAssetClassPacket, request),
            "02 04 36 00 0C 00 07 00 00 00 00 00 00 00 36 07 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 03");

  // The name of 300 bytes needs more than a one-byte length and must arrive whole. The margins
  // reach the same unit in two ways: 1.5 converts to 15,000 ten-thousandths, while
  // Currency{-25'000} already holds them. The expected record gives the enumerations as plain
  // numbers, so a renumbered constant is noticed.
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
            Expected(SubAccountAssetClassRequest{.Record = {.strAccountID = "A",
                                                            .strNome = std::string(300, 'n'),
                                                            .nProfileID = 3,
                                                            .curMarginBuy = 15'000,
                                                            .curMarginSell = -25'000,
                                                            .bDelete = true,
                                                            .acAssetClass = 2,
                                                            .rcRiskCurrency = 3,
                                                            .bAllow = true,
                                                            .bAllowShortSelling = false,
                                                            .rpPermission = 3}}));

  // An account of 255 bytes in the ANSI code page is sent; one that converts to 256 is refused.
  request = {.nBrokerID = 12, .strAccountID = std::string(254, 'a') + "\xC3\xA7", .nMessageID = 7};
  // ToHex writes n bytes as n pairs with a space between them, 3n - 1 characters. The 54 bytes of
  // the empty frame and 255 of account give 309 bytes, or 926 characters. The account is 256 bytes
  // long as UTF-8 and still goes out, so the limit counts the converted text.
  EXPECT_EQ(Build(BuildSubAccountAssetClassPacket, request).size(), 3 * (54 + 255) - 1);
  request.strAccountID = std::string(255, 'a') + "\xC3\xA7";
  // One more 'a' gives 255 + 1 = 256 bytes after the conversion, one more than the account's
  // length can state.
  EXPECT_EQ(Refusal([&] { Build(BuildSubAccountAssetClassPacket, request); }), "Encode AnsiString Overflow");
}

TEST_F(RequestEncoders, ThePlanEditsSendTheFieldsOfTheirAnswers) {
  // The currency limits are numbered in the order of the frame, not of this record: daily loss 1,
  // daily drawdown 2, monthly loss 3, monthly drawdown 4. An encoder that followed the record's
  // order would send 1, 3, 2, 4 and fail. The braces hold raw ten-thousandths, so {1} travels as
  // 1.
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
  EXPECT_EQ(Build(BuildSubAccountPnlBlockPacket, plan),
            Expected(SubAccountPnlBlockRequest{.Record = {.strAccountID = "A",
                                                          .strNome = "Jo\xE3o",
                                                          .RiskCurrency = 2,
                                                          .nProfileID = 3,
                                                          .nLimiteNumeroOperacoes = 9,
                                                          .nLimitePerdasConsecutivas = 8,
                                                          .curLimitePerdaDiaria = 1,
                                                          .curLimiteDrawdownDiario = 2,
                                                          .curLimitePerdaMes = 3,
                                                          .curLimiteDrawdownMensal = 4,
                                                          .curLimitePerdaTotal = 5,
                                                          .curLimiteGanhoTotal = 6,
                                                          .bBloqueiaPrecoMedio = true}}));

  // The two flags differ, so an exchange of bEnabled and bDelete would show. The options class has
  // to arrive as 3 and the quotation permission as 2.
  const SubAssetRisk risk{.nBrokerID = 12,
                          .nMessageID = 7,
                          .strAccountID = "A",
                          .nProfileID = 3,
                          .acAssetClass = TAssetClass::acOptions,
                          .strAssetName = "BTC",
                          .bEnabled = true,
                          .bDelete = false,
                          .rpRiskPermission = TAssetRiskPermissions::arpQuotation};
  EXPECT_EQ(Build(BuildSubAccountAssetRiskPacket, risk), Expected(SubAccountAssetRiskRequest{.nProfileID = 3,
                                                                                             .acAssetClass = 3,
                                                                                             .strAssetName = "BTC",
                                                                                             .bEnabled = true,
                                                                                             .bDelete = false,
                                                                                             .rpRiskPermission = 2}));

  // The tickers differ in length and the flags in value, so the second asset lands in the right
  // place only if the first was written with its true size.
  SubAccountPlanListRequest list{12, 7, "A", 3, {{"X", 'B', true}, {"YZ", 'F', false}}};
  EXPECT_EQ(
      Build(BuildSubAccountPlanAssetListPacket, list),
      Expected(PlanAssetListRequest{.nProfileID = 3,
                                    .lstAssetsAllowed = {{.strTicker = "X", .nBolsa = 'B', .bEnabled = true},
                                                         {.strTicker = "YZ", .nBolsa = 'F', .bEnabled = false}}}));
  // 1,000 assets of 8 bytes each do not fit the frame.
  list.lstAssetsAllowed.assign(1'000, {"PETR4", 'B', true});
  // The 8 bytes are a length byte, the five letters of PETR4, the exchange and the flag. The 8,000
  // bytes of the list alone exceed the buffer, and the encoder must refuse the whole frame instead
  // of sending a shortened list.
  EXPECT_EQ(Refusal([&] { Build(BuildSubAccountPlanAssetListPacket, list); }), "Encode AnsiString Overflow");
}

// The library's plan edit of broker 12 with message id 7 that carries `plan` as the server must receive it, its
// amounts held in ten-thousandths as they travel. The operational limit travels rounded, so it is the caller's.
SubAccountPlanEditRequest PlanEditOf(const PlanDescRequest& plan) {
  const PlanLimits& limits = plan.Limits;
  const PlanBlocks& blocks = plan.Blocks;
  // Goes backwards, from the record on the wire to the client's request, so that the test states
  // each value once. The amounts are wrapped in braces and not converted: a 4 in the plan becomes
  // a Currency that holds 4 ten-thousandths. A field added to the plan has to be added here too,
  // or the request keeps its default and the comparison fails.
  return {.nBrokerID = 12,
          .nMessageID = c_nID,
          .strAccountID = plan.strAccountID,
          .strNome = plan.strNome,
          .nProfileID = limits.nProfileID,
          .nPosicaoMaximaMiniBMF = limits.nPosicaoMaximaMiniBMF,
          .nPosicaoMaximaDIBMF = plan.nPosicaoMaximaDIBMF,
          .curLimitePerdaDiaria = {limits.curLimitePerdaDiaria},
          .curLimitePerdaMes = {limits.curLimitePerdaMes},
          .bHabilitadoBovespa = limits.bHabilitadoBovespa,
          .bHabilitadoBMF = limits.bHabilitadoBMF,
          .bVendaDescoberto = limits.bVendaDescoberto,
          .bHabilitadoFracionario = limits.bHabilitadoFracionario,
          .bHabilitadoOpcoes = limits.bHabilitadoOpcoes,
          .bVendaDescobertoOpcoes = limits.bVendaDescobertoOpcoes,
          .nLongCapitalPosition = limits.nLongCapitalPosition,
          .nShortCapitalPosition = limits.nShortCapitalPosition,
          .nLongCapitalPositionOpcoes = limits.nLongCapitalPositionOpcoes,
          .nShortCapitalPositionOpcoes = limits.nShortCapitalPositionOpcoes,
          .curLimiteDrawdownDiario = {limits.curLimiteDrawdownDiario},
          .curLimiteDrawdownMensal = {limits.curLimiteDrawdownMensal},
          .bValid = limits.bValid,
          .bZeragemEnabled = plan.ZeroingRules.bZeragemEnabled,
          .bZeragemBMF = plan.ZeroingRules.bZeragemBMF,
          .bZeragemBovespa = plan.ZeroingRules.bZeragemBovespa,
          .nZeragemMinutos = plan.ZeroingRules.nZeragemMinutos,
          .bBloqueiaPrecoMedio = blocks.bBloqueiaPrecoMedio,
          .curLimitePerdaTotal = {blocks.curLimitePerdaTotal},
          .curLimiteGanhoTotal = {blocks.curLimiteGanhoTotal},
          .nLimitePerdasConsecutivas = blocks.nLimitePerdasConsecutivas,
          .nLimiteNumeroOperacoes = blocks.nLimiteNumeroOperacoes,
          .dtHorarioBloqueio = blocks.dtHorarioBloqueio,
          .RiskCurrency = static_cast<TPropRiskCurrency>(blocks.RiskCurrency),
          .bAllowedAllAssets = plan.bAllowedAllAssets};
}

TEST_F(RequestEncoders, APlanGoesOutWholeWithItsOperationalLimitInTenThousandths) {
  // The plain numbers run from 1 to 16 without a repeat, and neighbouring flags alternate within
  // the limits, so two fields that change places give a different frame. The blocking hour 0.75 is
  // a fraction of a day, 18:00.
  const PlanDescRequest expected{
      .strNome = std::string(300, 'p'),
      .Limits = {.nProfileID = 1,
                 .nPosicaoMaximaMiniBMF = 2,
                 .curLimitePerdaDiaria = 4,
                 .curLimitePerdaMes = 5,
                 .bHabilitadoBovespa = true,
                 .bHabilitadoBMF = false,
                 .bVendaDescoberto = true,
                 .bHabilitadoFracionario = false,
                 .bHabilitadoOpcoes = true,
                 .bVendaDescobertoOpcoes = false,
                 .nLongCapitalPosition = 6,
                 .nShortCapitalPosition = 7,
                 .nLongCapitalPositionOpcoes = 8,
                 .nShortCapitalPositionOpcoes = 9,
                 .curLimiteDrawdownDiario = 10,
                 .curLimiteDrawdownMensal = 11,
                 .bValid = true},
      .nPosicaoMaximaDIBMF = 3,
      .ZeroingRules = {.bZeragemEnabled = true, .bZeragemBMF = false, .bZeragemBovespa = true, .nZeragemMinutos = 12},
      .Blocks = {.bBloqueiaPrecoMedio = true,
                 .curLimitePerdaTotal = 13,
                 .curLimiteGanhoTotal = 14,
                 .nLimitePerdasConsecutivas = 15,
                 .nLimiteNumeroOperacoes = 16,
                 .dtHorarioBloqueio = 0.75,
                 .RiskCurrency = 1},  // TPropRiskCurrency: prcBRL
      .nOperationalLimit = 12'345'679,
      .bAllowedAllAssets = true};
  SubAccountPlanEditRequest plan = PlanEditOf(expected);
  // Set to true to prove that it is ignored: the expected frame stays the same.
  plan.bHabilitadoForex = true;  // which the plan does not carry
  // Multiplied by 10,000 this is 12,345,678.9, which has to go out as 12,345,679. An encoder that
  // cut off the fraction would send 12,345,678 and fail.
  plan.dOperationalLimit = 1234.56789;
  EXPECT_EQ(Build(BuildSubAccountPlanDescPacket, plan), Expected(expected));
  // An operational limit that ten-thousandths cannot hold is refused, not wrapped.
  for (const double limit : {std::numeric_limits<double>::quiet_NaN(), 1e300}) {
    // A copy for each limit leaves the good plan alone, so the bad limit is the sole difference
    // from the request that was accepted above. The check has to come before the conversion to an
    // integer, because C++ leaves the result undefined for a NaN or a value out of range.
    SubAccountPlanEditRequest bad = plan;
    bad.dOperationalLimit = limit;
    EXPECT_THROW(Build(BuildSubAccountPlanDescPacket, bad), Exception) << limit;
  }
}

TEST_F(RequestEncoders, TheOtherSubAccountRequestsAreLaidOutAsDrawn) {
  // The order-history record serves other requests too: BuildRequestOCOStrategiesPacket takes the
  // same type. The choice of encoder, not the record, decides which request goes out.
  const KrovanOrderHistoryRec list{.nBrokerID = 12, .strAccountID = "A", .nMessageID = 7};
  EXPECT_EQ(Build(BuildSubAccountPacket, list), Expected(SubAccountsRequest{}));

  // One record feeds two encoders. The description carries the names, the flags and the plan,
  // whose id of -2 checks the sign; the reset type matters to the limit reset below, where
  // rrtTotal goes out as 1.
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
            Expected(SubAccountDescRequest{.Record = {.strAccountID = "A",
                                                      .strSubAccountID = "S",
                                                      .strNomeTitular = "Jo\xE3o",
                                                      .bValid = true,
                                                      .bHabilitado = false,
                                                      .nSubAccountPlanoID = -2}}));
  EXPECT_EQ(Build(BuildSubAccountLimitResetPacket, edit), Expected(SubAccountLimitResetRequest{.ResetType = 1}));

  // The two large numbers are treated differently. The broker id travels in 16 bits, so 0x1'000C
  // arrives as 12, both in the header and in the body; the quantity 0x1'0000'0002 needs more than
  // 32 bits and must arrive whole.
  const ForexPrefixRequest prefix{.nMessageID = 7,
                                  .nBrokerID = 0x1'000C,
                                  .strAccountID = "A",
                                  .nPlanoID = 5,
                                  .strPrefix = "WIN",
                                  .nBolsa = 'F',
                                  .nQtd = 0x1'0000'0002,
                                  .bHabilitado = true,
                                  .bValid = false};
  EXPECT_EQ(Build(BuildSubAccountPlanPrefixPacket, prefix), Expected(PlanPrefixRequest{.nPlanoID = 5,
                                                                                       .nBrokerID = 12,
                                                                                       .nBolsa = 'F',
                                                                                       .strPrefix = "WIN",
                                                                                       .bHabilitado = true,
                                                                                       .nQtd = 0x1'0000'0002,
                                                                                       .bValid = false}));

  // Feeds the group's description and, through the copy below, the insertion. The description
  // sends the name with the id and the validity flag.
  const SubAccountGroupEditRequest group{.nBrokerID = 12,
                                         .nMessageID = 7,
                                         .strAccountID = "A",
                                         .strSubAccountID = "S",
                                         .strName = "G",
                                         .nSubAccountGroupID = 4,
                                         .bValid = true,
                                         .bEnabled = true};
  EXPECT_EQ(Build(BuildSubAccountGroupDescPacket, group),
            Expected(SubAccountGroupDescRequest{.strName = "G", .nSubAccountGroupID = 4, .bValid = true}));
  // The insertion identifies the group by its id. Its flag is turned off here, so the two requests
  // together test bValid with both values.
  SubAccountGroupEditRequest leaving = group;
  leaving.bValid = false;
  EXPECT_EQ(Build(BuildSubAccountGroupInsertionPacket, leaving),
            Expected(SubAccountGroupInsertionRequest{.nSubAccountGroupID = 4, .bValid = false}));
  EXPECT_EQ(Build(BuildSubAccountPropEditPacket, SubAccountPropEditRequest{12, 7, "A", true}),
            Expected(AccountBlockRequest{.bBlocked = true}));

  // The three brokerage requests end in the same block of rates, so one expected rule serves them
  // all and a change to that block has to be made in each encoder. The brokerage of 12'345 is held
  // in ten-thousandths, that is 1.2345.
  const BrokerageRule brokerage{.curBrokerage = 12'345, .sISSTax = 0.05, .sEmoluments = 0.0025, .dtStart = 45'000};
  EXPECT_EQ(Build(BuildSubAccountBrokeragePacket, KrovanSubAccountBrokerageRec{.nBrokerID = 12,
                                                                               .nMessageID = 7,
                                                                               .strAccountID = "A",
                                                                               .curBrokerage = {12'345},
                                                                               .sISSTax = 0.05,
                                                                               .sEmoluments = 0.0025,
                                                                               .dtStart = 45'000}),
            Expected(SubAccountBrokerageRequest{.Brokerage = {.strAccountID = "A", .Rule = brokerage}}));
  // bValid and bPerOrder stand next to each other in the record and have opposite values, so an
  // encoder that exchanged them would not pass.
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
            Expected(SubAccountBrokeragePrefixRequest{
                .Rule = {.nBolsa = 'F', .strPrefix = "WIN", .bValid = true, .bPerOrder = false, .Rule = brokerage}}));
  // Here the rule is tied to an asset class and a cost currency instead of a prefix. Spot has to
  // arrive as 1 and BTC as 6, given as numbers so that the enumerations cannot change unnoticed.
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
            Expected(SubAccountCriptoBrokerageRequest{
                .Record = {.strAccountID = "A", .nAssetClass = 1, .CostCurrency = 6, .Rule = brokerage}}));

  // This record takes the message id before the broker id, the reverse of the property edit above,
  // which starts with the broker. Both are filled by position, so exchanging 7 and 12 would
  // compile.
  EXPECT_EQ(Build(BuildChangeAccountNamePacket, AccountInfo{7, 12, "A", "S", "Novo"}),
            Expected(ChangeAccountNameRequest{.strAccountName = "Novo"}));
  // The whole line is compared, including the class name in front of it, although the encoder is
  // called as a free function. Whoever changes the text has to change it here as well.
  EXPECT_TRUE(
      m_Log.Contains("TKrovanProtocolDecoder.BuildChangeAccountNamePacket : BrokerID=12 Account=A "
                     "SubAccount=S MessageID=7"))
      << m_Log.Text();
}

TEST_F(RequestEncoders, TheRiskEditsAreLaidOutAsDrawn) {
  // The smallest request of this file: 23 bytes up to the second copy of the message id, then the
  // end byte, which makes 24, or 18 in hexadecimal. The other requests put their fields between
  // those two parts.
  EXPECT_EQ(Build(BuildRiskSubscribePacket, KrovanRiskSubscribeRec{12, 7}),
            "02 04 18 00 0C 00 07 00 00 00 00 00 00 00 0F 07 00 00 00 00 00 00 00 03");
  EXPECT_EQ(Build(BuildRiskRequestAllocationPacket, KrovanRiskAllocationRec{12, 7, "A", true}),
            Expected(RiskAllocationRequest{.bAllocation = true}));

  // The amounts run from 1 to 7 in the order of the fields, and the negative balance ratio checks
  // that its sign survives. The update type, the last update and the threshold have values here
  // that the expected frame does not name.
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
  // An entry in the prefix list must not change the account's frame. A prefix is edited by its own
  // request, which the next check builds.
  account.lstPrefixRisk.emplace_back();
  EXPECT_EQ(Build(BuildRiskAccountEditPacket, account),
            Expected(RiskAccountEditRequest{.Limits = {.nGroupID = 2,
                                                       .bEnabled = true,
                                                       .bHabilitadoOperarNegativo = false,
                                                       .curBovCapitalPerOrder = 1,
                                                       .curBovLongCapitalMargin = 2,
                                                       .curBovShortCapitalMargin = 3,
                                                       .curBovOptionsCapitalPerOrder = 4,
                                                       .curBovOptionsLongCapitalMargin = 5,
                                                       .curBovOptionsShortCapitalMargin = 6,
                                                       .nBalanceLimitRatio = -3,
                                                       .nPositionLimitRatio = 4,
                                                       .curMarginBMF = 7},
                                            .nBondsRatio = 8,
                                            .bRendaFixa = true}));

  // A short limit of -1 must keep its sign on the wire, next to two positive quantities that would
  // show a shift. The margin is raw again: {40} is 40 ten-thousandths.
  EXPECT_EQ(Build(BuildRiskPrefixEditPacket, KrovanRiskPrefixRec{.nBrokerID = 12,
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
            Expected(RiskPrefixEditRequest{.strPrefix = "WIN",
                                           .nBolsa = 'F',
                                           .bValid = true,
                                           .bEnabled = false,
                                           .nQtdPerOrder = 10,
                                           .nQtdLongLimit = 20,
                                           .nQtdShortLimit = -1,
                                           .curMargin = 40,
                                           .bRendaFixa = true}));

  // The name of 300 bytes must arrive whole, as the sub-account's name did, while an account id
  // stops at 255. The zeroing fields lie flat in this record and form a group of their own in the
  // expected one. The Tesouro flag is on here and has no counterpart there.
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
  EXPECT_EQ(Build(BuildRiskGroupEditPacket, group),
            Expected(RiskGroupEditRequest{.Group = {.nGroupID = 4,
                                                    .strName = std::string(300, 'g'),
                                                    .bValid = true,
                                                    .bEnabled = false,
                                                    .bHabilitadoBov = true,
                                                    .bHabilitadoBMF = false,
                                                    .bVendaDescoberto = true,
                                                    .bHabilitadoOpc = false,
                                                    .bHabilitadoFrac = true,
                                                    .bHabilitadoTermo = false,
                                                    .bHabilitadoIndices = true,
                                                    .bVendaDescobertoOpc = false,
                                                    .bHabilitadoETF = false,
                                                    .bHabilitadoOpcBMF = true,
                                                    .ZeroingRules = Zeroing{.bZeragemEnabled = true,
                                                                            .bZeragemBMF = false,
                                                                            .bZeragemBovespa = true,
                                                                            .nZeragemMinutos = 30},
                                                    .bRendaFixa = false}}));

  // The 32-bit message id goes out sign-extended in both of its places.
  EXPECT_EQ(Build(BuildRiskLimitsSubscribePacket, KrovanRiskLimitsSubscribeRec{12, -5, "A", true}),
            ToHex(RequestBytes(RiskLimitsSubscribeRequest{.bSubscribe = true}, -5)));
  // Checks the sign extension against literal bytes, independent of RequestBytes. In 64 bits -5 is
  // FB followed by seven FF, and it has to appear so on both sides of the code 35. The length 1B
  // is 27: 23 bytes of header, two of account, one flag and the end byte.
  EXPECT_THAT(Build(BuildRiskLimitsSubscribePacket, KrovanRiskLimitsSubscribeRec{12, -5, "A", true}),
              testing::StartsWith("02 04 1B 00 0C 00 FB FF FF FF FF FF FF FF 35 FB FF FF FF FF FF FF FF"));

  // These lines come from the builds above, so the loop has to stay behind them. The group's
  // 300-letter name is matched by its first three letters.
  for (const auto& line : {"TKrovanProtocolDecoder.BuildRiskAccountEditPacket BrokerID=12 AccountID=A",
                           "TKrovanProtocolDecoder.BuildRiskPrefixEditPacket BrokerID=12 AccountID=A",
                           "TKrovanProtocolDecoder.BuildRiskGroupEditPacket BrokerID=12 GroupName=ggg"}) {
    EXPECT_TRUE(m_Log.Contains(line)) << line;
  }
}

// Gives a fresh record on each call, which lets a test return to valid values after it has spoiled
// a field.
KrovanNewOrderRec Order() { return PetrLimitBuy(7, 12); }

TEST_F(RequestEncoders, AnOrderCarriesASubAccountOfAnyLengthAndEachTextWithinItsPrefix) {
  // Three edge cases in one order: a sub-account longer than 255 bytes, which must go out whole;
  // an empty password, which still takes its place in the frame; and an exchange of 0, which has
  // to arrive as a blank.
  KrovanNewOrderRec order = Order();
  order.strSubAccountID.assign(300, 's');
  order.strSenha.clear();
  order.AssetID.nBolsa = 0;
  // 10.03125 is 100,312.5 ten-thousandths and goes out as 100,312, so the half is not rounded up.
  // The record holds its own message id, which is why the frame comes from Bytes() and not from
  // Expected.
  NewOrderRequest expected{.nMessageID = 7,
                           .strPassword = "",
                           .nExchange = ' ',
                           .Terms = {.nScaledPrice = 100'312},
                           .strSubAccount = std::string(300, 's')};
  EXPECT_EQ(Build(BuildNewOrderPacket, order, std::uint8_t{2}, ServerAssetID(order.AssetID), std::int64_t{0}),
            ToHex(expected.Bytes()));
  // With 2 as the encoder's byte argument the frame holds the scaled price, and with 3 that field
  // is left out altogether, not sent as zero. Dropping the optional makes the expected frame
  // shorter by the same bytes.
  expected.Terms.nScaledPrice.reset();
  EXPECT_EQ(Build(BuildNewOrderPacket, order, std::uint8_t{3}, ServerAssetID(order.AssetID), std::int64_t{0}),
            ToHex(expected.Bytes()));

  // A change starts from the same order and adds the client order id, the floor quantity and the
  // operator. The scaled price follows the same rule as in a new order: present with 2, absent
  // with 3.
  KrovanNewOrderRec change = Order();
  change.strClOrdID = "C1";
  change.nMaxFloor = 10;
  change.strOperatorID = "op";
  OrderChangeRequest changed{
      .nMessageID = 7, .strClOrdID = "C1", .Terms = {.nScaledPrice = 100'312}, .nMaxFloor = 10, .strOperator = "op"};
  EXPECT_EQ(Build(BuildOrderChangePacket, change, std::uint8_t{2}, std::int64_t{0}), ToHex(changed.Bytes()));
  changed.Terms.nScaledPrice.reset();
  EXPECT_EQ(Build(BuildOrderChangePacket, change, std::uint8_t{3}, std::int64_t{0}), ToHex(changed.Bytes()));

  // The memo, unlike the sub-account, has a length that ends at 255, so one byte more refuses the
  // order. The letters are plain ASCII, so the conversion leaves their number at 256.
  order.strMEMO.assign(256, 'm');
  EXPECT_EQ(Refusal([&] {
              Build(BuildNewOrderPacket, order, std::uint8_t{3}, ServerAssetID(order.AssetID), std::int64_t{0});
            }),
            "Encode AnsiString Overflow");
  // A price that ten-thousandths cannot hold is refused, not wrapped.
  order = Order();
  // The order was rebuilt first because the memo of 256 bytes would be refused on its own and hide
  // what is tested here. The build needs the argument 2, since with 3 no scaled price is worked
  // out from dPrice for the frame.
  order.dPrice = 1e300;
  EXPECT_THROW(Build(BuildNewOrderPacket, order, std::uint8_t{2}, ServerAssetID(order.AssetID), std::int64_t{0}),
               Exception);
}

TEST_F(RequestEncoders, ADirectTicketSendsItsAssetAsItIsHeld) {
  // The exchange of 0 must arrive as 0. A new order with the same exchange sends a blank, but its
  // asset goes through ServerAssetID first, and this encoder is handed the ticket alone. The price
  // travels as the number 10.5, not in ten-thousandths.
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
  EXPECT_EQ(Build(BuildBoletaDireta, ticket), Expected(DirectTicketRequest{.nVelmarID = 77,
                                                                           .strTicker = "PETR4",
                                                                           .nBolsa = 0,
                                                                           .dPrice = 10.5,
                                                                           .nQtd = 100,
                                                                           .strInvestorID = "I",
                                                                           .strDeskID = "D",
                                                                           .strMemoID = "M",
                                                                           .strBuyAccountID = "B1",
                                                                           .strSellAccountID = "S1",
                                                                           .nCrossedIndicator = -3,
                                                                           .strOperatorID = "op"}));
  EXPECT_EQ(
      Build(BuildConfirmOrderPacket,
            ConfirmationRec{.nBrokerID = 12, .strAccount = "A", .strResultID = "R", .bConfirm = true, .nMessageID = 7}),
      Expected(ConfirmationAnswerRequest{.strResultID = "R", .bConfirm = true}));
  // The expected record names the message id and the operator; the rest of the frame rests on the
  // defaults of CancelRequest. The strategy id 5 and the wallet 6 have to leave that frame
  // unchanged.
  EXPECT_EQ(Build(BuildOrderCancelPacket,
                  KrovanOrderCancelRec{.nMessageID = 7,
                                       .nBrokerID = 12,
                                       .strAccountID = "A",
                                       .strClOrdID = "C1",
                                       .strSenha = "pw",
                                       .strOperatorID = "op",
                                       .ostOrigin = TOrderOrigin{99},
                                       .nStrategyID = 5,
                                       .nWalletID = 6},
                  std::int64_t{0}),
            ToHex(CancelRequest{.nMessageID = 7, .strOperator = "op"}.Bytes()));
}

// With a gain rule of price delta 2.5 and stop delta 1, and a loss rule the same with a stop rule.
StrategyDefinitionRec Bracket() {
  // The stop rule is filled in although bUseStopRule is not set: its trail frequency of 9 and the
  // name "template" must leave no trace in the frame. An encoder that looked at the values and not
  // at the flag would fail.
  const StrategyOrderRule rule{.dQtdRatio = 1,
                               .OrderType = TOrderType::botLimit,
                               .dPriceDelta = 2.5,
                               .dStopDelta = 1,
                               .dStopOffset = 0.5,
                               .strStopRule = "template",
                               .StopRule = {.dTrailFreq = 9}};
  // The loss rule starts as a copy of the gain rule, and its stop rule is then replaced whole, so
  // the 9 does not survive. Its values 1 to 5 are distinct to show their order on the wire.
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

OcoDefinition BracketDefinition() {
  // What Bracket must look like on the wire. Both rules hold the same deltas, and the list decides
  // which one is sent: a gain puts the price delta 2.5 in both slots, a loss the stop delta 1. The
  // stop is present for the loss alone, with the trail frequency 5 as its step.
  return {.nStrategyID = -1,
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
                                        .nPriceAdjust = 1}}}};
}

TEST_F(RequestEncoders, AnOrderActionSendsItsOrderFieldsAndBracketOnlyWhereTheyBelong) {
  using enum TActionRequestType;
  // The order fields and the bracket are filled from the start, so an action that does not use
  // them must drop them. The account's last two values are the wallet, too large for 32 bits, and
  // the hedge, which is negative; both have to arrive unchanged.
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
  // Returns a new record for each action with Order and Strategy unset, so the cases below add
  // just the parts that belong to their action.
  const auto expected = [](std::uint8_t nAction) {
    return OrderActionRequest{.strOperatorID = "op",
                              .nWalletID = 0x1'0000'0005,
                              .strDeskID = "D",
                              .strMemoID = "M",
                              .artAction = nAction,
                              .strTicker = "WIN",
                              .nHedge = -2};
  };
  const OrderActionOrder orders{.octClosingType = 3, .nQtd = -1, .aemMode = 2};
  // Action 0 cancels orders and sends neither part, although the request holds a closing type, a
  // quantity and a bracket.
  EXPECT_EQ(Build(BuildOrderActionPacket, action), Expected(expected(0)));
  // These two need the order fields, and the bracket that the action still holds must stay out of
  // the frame.
  for (const TActionRequestType kind : {artCancelThenZero, artZeroPosition}) {
    action.artAction = kind;
    OrderActionRequest request = expected(Ord(kind));
    request.Order = orders;
    EXPECT_EQ(Build(BuildOrderActionPacket, action), Expected(request)) << EnumName(kind);
  }
  // An inversion opens a new position, and these two actions send the bracket for it after the
  // order fields.
  for (const TActionRequestType kind : {artInvertPosition, artCancelThenInvert}) {
    action.artAction = kind;
    OrderActionRequest request = expected(Ord(kind));
    request.Order = orders;
    request.Strategy = BracketDefinition();
    EXPECT_EQ(Build(BuildOrderActionPacket, action), Expected(request)) << EnumName(kind);
  }
  action.pStrategy.reset();
  // The action is still artCancelThenInvert from the last pass of the loop, which is the 4 given
  // here. Without a bracket the order fields remain and the strategy part is left out.
  OrderActionRequest inverted = expected(4);
  inverted.Order = orders;
  EXPECT_EQ(Build(BuildOrderActionPacket, action), Expected(inverted));
}

TEST_F(RequestEncoders, ABracketSendsOneDeltaInBothSlotsAndAStopRuleOnlyWhenItIsUsed) {
  // The encoder gets an optional, so one call form covers both cases. An order without a bracket
  // still yields a valid frame, equal to OrderStrategyRequest with its defaults.
  std::optional<StrategyDefinitionRec> definition = Bracket();
  const KrovanNewOrderRec order = Order();
  EXPECT_EQ(Build(BuildOrderStrategyPacket, order, definition),
            Expected(OrderStrategyRequest{.Strategy = BracketDefinition()}));
  std::optional<StrategyDefinitionRec> none;
  EXPECT_EQ(Build(BuildOrderStrategyPacket, order, none), Expected(OrderStrategyRequest{}));

  // A definition without rules: id, name, three flags, the hour, intraday and the two counts.
  StrategyModifyRec change{.nBrokerID = 12,
                           .strAccountID = "A",
                           .strSubAccountID = "S",
                           .nMessageID = 7,
                           .strPassword = "pw",
                           .strClOrdID = "C1",
                           .Strategy = {.nStrategyID = 4, .strName = "ab", .dtHourClose = 0.5}};
  // Kept in a variable because it is checked twice: against the expected record and by its length.
  const std::string frame = Build(BuildOCOStrategyChange, change);
  EXPECT_EQ(frame, Expected(StrategyChangeRequest{.Strategy = {.nStrategyID = 4, .strName = "ab", .dtHour = 0.5}}));
  // Adding 1 and dividing by 3 turns the hexadecimal text back into bytes. They are 23 of header,
  // 2 + 2 + 3 + 3 for the four texts with their length bytes, 31 of definition and the end byte,
  // 65 in all. The count does not depend on the helpers that lay out the expected frame.
  EXPECT_EQ((frame.size() + 1) / 3, 23U + 2 + 2 + 3 + 3 + (8 + 1 + 2 + 3 + 8 + 1 + 4 + 4) + 1);
  // The method name in the logged text is not the name of the encoder called here, so a search for
  // the encoder's name will not find this line.
  EXPECT_TRUE(m_Log.Contains("TKrovanProtocolDecoder.BuildOCOPreviewChange : StrategyID=4")) << m_Log.Text();

  // A closing hour that is no time goes out switched off, and the request keeps the hour it was given.
  change.Strategy = {.nStrategyID = 4, .strName = "ab", .bEnableHour = true, .dtHourClose = 1e300};
  // The value 1e300 becomes 0 and the flag is sent as off, so the server gets no closing hour. The
  // frame before this one shows the other case: its hour of 0.5 is valid and travels even though
  // the flag is off.
  EXPECT_EQ(Build(BuildOCOStrategyChange, change),
            Expected(StrategyChangeRequest{.Strategy = {.nStrategyID = 4, .strName = "ab", .dtHour = 0}}));
  // The encoder received this very object, not a copy, so these two checks would notice if it
  // corrected the hour or the flag in place.
  EXPECT_TRUE(change.Strategy.bEnableHour);
  EXPECT_EQ(change.Strategy.dtHourClose, 1e300);

  // Asks for the active strategies with the record that also asked for the sub-accounts; broker,
  // account and message id are what it needs.
  EXPECT_EQ(Build(BuildRequestOCOStrategiesPacket,
                  KrovanOrderHistoryRec{.nBrokerID = 12, .strAccountID = "A", .nMessageID = 7}),
            Expected(ActiveStrategiesRequest{}));
}

TEST_F(RequestEncoders, ABracketOnAPositionCarriesThePositionAsTheClientSeesIt) {
  // Two ids exceed 32 bits and fare differently: the wallet 0x1'0000'0003 is cut to its low 32
  // bits and arrives as 3, while the event id 0x1'0000'0008 arrives whole. An order action sends
  // its wallet uncut, so the two encoders cannot share that field's width.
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
  // The validity is an argument of its own because the request has no field for it. The position
  // goes out as it is held, -300 with the sell side beside it; the encoder neither drops the sign
  // nor derives the side from it.
  EXPECT_EQ(Build(BuildPositionStrategyPacket, request, TOrderValidity::btfGoodTillCancel),
            Expected(PositionStrategyRequest{.Strategy = BracketDefinition(),
                                             .Validity = Code(TOrderValidity::btfGoodTillCancel),
                                             .nWalletID = 3,
                                             .bAdjustAlowed = true,
                                             .nHedgeID = -4,
                                             .strOperatorID = "op",
                                             .nEventID = 0x1'0000'0008,
                                             .dtEventDate = 45'000.5,
                                             .nCurrPos = -300,
                                             .bosCurrPosSide = Code(TOrderSide::bosSell)}));
}

}  // namespace
}  // namespace velmar::test
