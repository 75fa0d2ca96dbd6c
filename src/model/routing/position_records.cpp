/*
 * Writes position records as log text, and compares and updates the open positions kept in a list
 * that spans accounts. The open and total positions build their text in AppendTo, which puts a
 * heading and the fields into a target; their ToFmtBlock calls it with an empty heading, so both
 * routes give the same fields. SameOpenPosition and TakeOpenPosition work on nearly the same set
 * of fields, so a field added to one usually belongs in the other.
 */
#include "model/routing/position_records.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "core/guarded.h"
#include "core/log_name.h"
#include "logging/structured_log.h"
#include "model/market/asset_log_name.h"
#include "model/routing/printable_names.h"

namespace velmar {

// Placeholders and arguments pair up by position, twelve of each, so a new field goes into both at
// the same place.
TFmtBlock KrovanAccountPositionRec::ToFmtBlock() const {
  return {
      "AssetID=%s Qtd=%d QtdDisp=%d QtdD1=%d QtdD2=%d QtdD3=%d QtdBlocked=%d QtdPending=%d QtdAlloc=%d "
      "QtdProvision=%d CodCarteira=%d DescCarteira=%s",
      {AssetID.ToString(), nQtd, nQtdDisp, nQtdD1, nQtdD2, nQtdD3, nQtdBlocked, nQtdPending, nQtdAlloc, nQtdProvision,
       nCodCarteira, strDescCarteira}};
}

namespace {

// The price is compared exactly, with no tolerance: the smallest difference makes a new position,
// and a NaN price never equals itself.
bool SamePosition(const TAccPosRec& a, const TAccPosRec& b) {
  return a.Side == b.Side && a.nQtd == b.nQtd && a.dAvgPrice == b.dAvgPrice;
}

}  // namespace

// The accounts are not compared, so the caller must pair the records first. Yesterday's position
// counts even when both flags say there is none.
bool SameOpenPosition(const AccOpenPositionRec& stored, const AccountOpenPositionRec& record) {
  return SamePosition(stored.apIntraday, record.apIntraday) &&
         SamePosition(stored.apConsolidated, record.apConsolidated) &&
         stored.bHasYeasterdayCons == record.bHasYeasterdayCons &&
         SamePosition(stored.apYeasterdayCons, record.apYeasterdayCons) &&
         stored.tpPriceStatus == record.tpPriceStatus && stored.sqsQtdStatus == record.sqsQtdStatus &&
         stored.dtPositionDate == record.dtPositionDate && stored.nSellOpenQtd == record.nSellOpenQtd &&
         stored.nBuyOpenQtd == record.nBuyOpenQtd && stored.nLastEventID == record.nLastEventID &&
         stored.nBorrowQtd == record.nBorrowQtd;
}

// Neither the account nor the order of events is checked: the record's nLastEventID replaces the
// stored one even when it is lower.
void TakeOpenPosition(AccOpenPositionRec& stored, const AccountOpenPositionRec& record) {
  stored.apConsolidated = record.apConsolidated;
  stored.apIntraday = record.apIntraday;
  stored.bHasYeasterdayCons = record.bHasYeasterdayCons;
  stored.apYeasterdayCons = record.apYeasterdayCons;
  stored.tpPriceStatus = record.tpPriceStatus;
  stored.sqsQtdStatus = record.sqsQtdStatus;
  stored.dtPositionDate = record.dtPositionDate;
  // Copied although SameOpenPosition ignores it, so a true result there does not prove that the
  // flags agree.
  stored.bIsCollateral = record.bIsCollateral;
  stored.nSellOpenQtd = record.nSellOpenQtd;
  stored.nBuyOpenQtd = record.nBuyOpenQtd;
  stored.nLastEventID = record.nLastEventID;
  stored.nBorrowQtd = record.nBorrowQtd;
}

std::string TAccPosRec::ToString() const { return Text(*this, FormatSettings()); }

std::string TAccPosRec::Text(const TAccPosRec& position, const TFormatSettings& settings) {
  std::string text;
  AppendText(position, settings, text);
  return text;
}

// Put together in place, so that the text takes room once and its parts are copied with no call for each.
void TAccPosRec::AppendText(const TAccPosRec& position, const TFormatSettings& settings, std::string& text) {
  // The side's name as kept for the process, where each record made it anew.
  const std::string_view side = TLogName<TOrderSide>(position.Side, &velmar::ToString).View();
  // The longest 64-bit number takes 20 characters, sign included, so to_chars cannot run out of
  // room and its error code needs no test. The view below points into this array.
  std::array<char, 24> qtd{};
  const std::string_view qtdText(qtd.data(), std::to_chars(qtd.data(), qtd.data() + qtd.size(), position.nQtd).ptr);
  const std::string price = FloatToStrF(position.dAvgPrice, TFloatFormat::ffFixed, 18, 2, settings);
  constexpr std::string_view c_Head = "AccPosRec=(Side=", c_Qtd = " Qtd=", c_Price = " AvgPrice=", c_Tail = ")";
  const std::size_t start = text.size();
  // The fixed parts take 16 + 5 + 10 + 1 = 32 characters. A quantity of 150 and a price of 10.50
  // add 3 and 5, which makes 40 plus the side's name. What the text held before start stays.
  text.resize(start + c_Head.size() + side.size() + c_Qtd.size() + qtdText.size() + c_Price.size() + price.size() +
              c_Tail.size());
  // The pointer is taken after the resize, which may move the buffer. Each copy returns where the
  // next begins, so the parts copied must be exactly those summed above, or the text overruns or
  // ends in null characters.
  char* out = std::copy_n(c_Head.data(), c_Head.size(), text.data() + start);
  out = std::copy(side.begin(), side.end(), out);
  out = std::copy_n(c_Qtd.data(), c_Qtd.size(), out);
  out = std::copy(qtdText.begin(), qtdText.end(), out);
  out = std::copy_n(c_Price.data(), c_Price.size(), out);
  out = std::copy(price.begin(), price.end(), out);
  std::copy_n(c_Tail.data(), c_Tail.size(), out);
}

TFmtBlock AccountOpenPositionRec::ToFmtBlock() const {
  TFmtBlock block;
  AppendTo(block, "", {});
  return block;
}

// Nothing is caught here, unlike in the total position's version, so an exception reaches the
// caller. The unary plus turns a bool into an int for %d.
void AccountOpenPositionRec::AppendTo(TFmtTarget target, TLiteralText heading,
                                      std::initializer_list<TLogArg> headingArgs) const {
  // clang-format off
  target.Append(heading, headingArgs, "BrokerID=%d AccountID=%s SubAccountID=%s WalletID=%d AssetID=%s PriceStatus=%s "
          "Date=%s SellOpenQtd=%d BuyOpenQtd=%d IsCollateral=%d HedgeID=%d LastEventID=%d "
          "sqsQtdStatus=%d HasYeasterdayCons=%d apIntraday=%s apConsolidated=%s "
          "apYeasterdayCons=%s BorrowQtd=%d",
          {nBrokerID, strAccountID, strSubAccountID, nWalletID, LogAssetName(AssetID), LogEnum(tpPriceStatus),
           RoutingLogDateArg(dtPositionDate), nSellOpenQtd, nBuyOpenQtd, +bIsCollateral, nHedgeID, nLastEventID,
           Ord(sqsQtdStatus), +bHasYeasterdayCons, LogValue<&TAccPosRec::AppendText>(apIntraday),
           LogValue<&TAccPosRec::AppendText>(apConsolidated), LogValue<&TAccPosRec::AppendText>(apYeasterdayCons), nBorrowQtd});
  // clang-format on
}

TFmtBlock AccountTotalPositionRec::ToFmtBlock() const {
  TFmtBlock block;
  AppendTo(block, "", {});
  return block;
}

// A failure leaves the heading alone.
void AccountTotalPositionRec::AppendTo(TFmtTarget target, TLiteralText heading,
                                       std::initializer_list<TLogArg> headingArgs) const {
  // The lambda's references to the heading and its arguments are used during this call.
  const bool appended = GuardedSilent("AccountTotalPositionRec.ToFmtBlock: Exception=", [&] {
    target.Append(
        heading, headingArgs,
        "BrokerID=%d AccountID=%s SubAccountID=%s WalletID=%d AssetID=%s PriceStatus=%s LastTrade=%s "
        "SwingQtdStatus=%d ConsolidatedBuyQtd=%d ConsolidatedSellQtd=%d ConsolidatedBuyAvgPrice=%f "
        "ConsolidatedSellAvgPrice=%f HedgeID=%d curTodayServerBrokerage=%f TotalBuyAvgPrice=%f TotalSellAvgPrice=%f",
        {nBrokerID, strAccountID, strSubAccountID, nWalletID, LogAssetName(AssetID), LogEnum(tpPriceStatus),
         RoutingLogDateArg(dtLastTrade), Ord(sqsQtdStatus), nConsolBuyQtd, nConsolSellQtd, dConsolBuyAvgPrice,
         dConsolSellAvgPrice, nHedgeID, curTodayServerBrokerage, dAvgTotalBuyPrice, dAvgTotalSellPrice});
  });
  // When the fields could not be appended, the entry still gets its heading. This call is outside
  // the guard, so its own exception would reach the caller.
  if (!appended) target.Append(heading, headingArgs);
}

// The date is the server's, not dtDateLocal, and the broker is left out of the text.
TFmtBlock PositionTradeRec::ToFmtBlock() const {
  return {
      "ClOrdID=%s AccountID=%s WalletID=%d AssetID=%s Date=%s Side=%s Qtd=%d Price=%f Pos=%d IsTransfer=%d "
      "Comission=%f",
      {strClOrdID, strAccID, nWalletID, LogAssetName(AssetID), RoutingLogDate(dtDate), ToString(Side), nQtd, dPrice,
       nPos, +bIsTransfer, dCommissionValue}};
}

}  // namespace velmar
