// Corporate events: their checksum, their file, their multipliers, and the connector thread's copy.
#include "calc/calc_adjust_manager.h"
#include "core/byte_writer.h"
#include "core/user_folder.h"
#include "engine.h"
#include "platform/files.h"
#include "series/daily_history.h"
#include "support/statistic_capture.h"

namespace velmar::test {
namespace {

using enum AdjustType;
using TEvents = std::vector<TAdjustmentRec>;

// The flag bSoma makes dValue an amount that is set against a close. A negative amount lowers
// earlier prices: -2 against a close of 20 gives the factor -2 / 20 + 1 = 0.9.
TAdjustmentRec Dividend(TDateTime date, double amount) {
  return {.atTipo = ajtDividendo, .dValue = amount, .dtAjuste = date, .bSoma = true, .bAfetaPreco = true};
}
// bSoma is left at its default, and dValue is then used as the factor itself. With price false the
// event leaves prices alone and still scales quantities, which the tests below rely on to tell the
// two apart.
TAdjustmentRec Split(TDateTime date, double factor, bool price = true) {
  return {.atTipo = ajtDesdobramento, .dValue = factor, .dtAjuste = date, .bAfetaPreco = price};
}

// From 1 to 5 June, always closing at 20.
struct TFlatBars : IDailyHistory {
  // The five bars have the indices 0 to 4, so index 0 is 1 June and index 4 is 5 June, the last
  // bar that a later event can be measured against.
  std::int32_t GetAbsoluteDailyCount() override { return 5; }
  DailyQuoteRec GetDailyBar(std::int32_t index, TBarPrices) override {
    return {{.dtDate = June(1 + index), .dClose = 20}};
  }
  std::optional<IntraSignal> GetLastTrade() override { return std::nullopt; }
  std::int32_t AddQuoteDaily(const DailyQuoteRec&, TDateTime) override { return -1; }
};

class Adjustments : public TEngineTest {
 protected:
  // Sends the events as the server's answer and waits until they are handled. Without a checksum
  // the list vouches for itself. A test passes one either to describe the whole list expected
  // after a merge, or a wrong one, such as 1, to make the check fail.
  void Reply(const TEvents& events, std::optional<std::uint32_t> checksum = {}) {
    Data().AddAdjustSafe(events, c_Petr, checksum.value_or(ListChecksum(events)));
    Flush();
  }
  // Runs the check on the calculation thread, which owns this copy of the events. The true lets
  // FindAsset create the asset, so there is something to dereference even before a reply. An
  // ASSERT that fails in the check leaves the lambda, not the test.
  static void WithPetr(const std::function<void(TCalcAdjustAsset&)>& check) {
    OnCalc([&] { check(*Daemon().AdjustManager()->FindAsset(c_Petr, true)); });
  }
};

TEST(AdjustmentChecksum, CountsTextsByUtf16Unit) {
  // 1.0 is stored as F0 3F after six zero bytes.
  const TAdjustmentRec event{.atTipo = ajtDividendo, .strObserv = "ç", .dValue = 1, .strValue = "1", .bSoma = true};
  // The letter ç adds its one UTF-16 unit, 0xE7 = 231. Counted as its two UTF-8 bytes, C3 and A7,
  // it would add 362. The whole sum is 587, and the 1 at the end comes from bSoma.
  EXPECT_EQ(AdjustmentChecksum(event), 3U + 0xE7 + 0xF0 + 0x3F + '1' + 1);
}

TEST_F(Adjustments, SurviveARestartPastGarbage) {
  TEvents events;
  // One event with ten characters of text takes 49 bytes, as the stream test below shows, so
  // thirty events with longer texts cannot fit in 1,024 bytes and the file needs more than one
  // record.
  for (int day = 1; day <= 30; ++day) {
    events.push_back(Split(June(day), 0.5));
    events.back().strObserv = "Bonificação em ações";
  }
  Reply(events);
  EXPECT_TRUE(g_AdjustManager->GetAdjustAsset(c_Petr)->Loaded());
  // The manager has to be gone before the file is read and altered: the test works on what the
  // shutdown left on disk, and the next manager reads it when it is created.
  DestroyDataManager();

  const std::string path = GetUserDirPath() + "NewAdjust.aju";
  std::string file = ReadFileText(path);
  // The file opens with the two bytes FF 01, then comes a record: its kind in file[2] and its
  // length from file[3] on. The cast matters because a plain char may be negative. The two low
  // bytes are enough, as the next check holds the length to 1,024.
  const std::size_t firstLength = static_cast<std::uint8_t>(file[3]) + 256 * file[4];
  ASSERT_LE(firstLength, 1'024U);
  // A record must follow the first one. Otherwise the garbage would land at the end of the file,
  // and the test would not show that reading goes on after it.
  ASSERT_LT(2 + firstLength, file.size());
  // Noise, then a record whose block claims nine events and holds none.
  using namespace std::string_literals;
  // The length counts from the record's first byte, so 2 + firstLength is exactly where the first
  // record ends. The s suffix is needed because the literal holds zero bytes, at which a plain C
  // string would stop.
  file.insert(2 + firstLength, "\2\377\377x\2\24\0\0\0\5\0PETR4\1\0B\0\0\11\0\3"s);
  ReplaceFile(path, file);

  CreateDataManager();
  WithPetr([&](TCalcAdjustAsset& petr) {
    // The count shows that the records on both sides of the garbage were read and that the false
    // record added nothing. The checksum then covers the content of the events, accents included.
    ASSERT_EQ(petr.AdjustCount(), 30U);
    EXPECT_EQ(petr.Checksum(), ListChecksum(events));
    EXPECT_EQ(petr.lstAdjusts().back().strObserv, "Bonificação em ações");
    EXPECT_TRUE(petr.lstAdjusts().back().bAfetaPreco);
  });
}

TEST_F(Adjustments, AFileWithoutAHeaderLoads) {
  DestroyDataManager();
  using namespace std::string_literals;
  // The literal lacks the FF 01 with which the other tests open this file. It is put in place
  // while no manager exists, so that the one created next finds it.
  ReplaceFile(GetUserDirPath() + "NewAdjust.aju", "\2\70\0\0\0\5\0PETR4B\0\1\0\6"s + std::string(36, 0) + "\1\0\3"s);
  CreateDataManager();
  WithPetr([](TCalcAdjustAsset& petr) {
    ASSERT_EQ(petr.AdjustCount(), 1U);
    EXPECT_TRUE(petr.lstAdjusts()[0].bAfetaPreco);
    EXPECT_FALSE(petr.lstAdjusts()[0].bSoma);
  });
}

TEST_F(Adjustments, AReplyIsMergedAndAWrongChecksumAsksForEverything) {
  // The capture has to exist before the replies that may send a statistic.
  const TStatisticCapture statistics;
  Reply({Dividend(June(1), 1), Dividend(June(2), 1)});
  const TEvents merged = {Dividend(June(1), 1), Dividend(June(2), 2)};
  // The reply carries just the changed event, but its checksum is that of the whole list after the
  // merge. The event of 2 June is replaced, not added, or the sums would differ and a reload would
  // be asked for.
  Reply({merged[1]}, ListChecksum(merged));
  EXPECT_THAT(m_Feed.Take(), IsEmpty());

  Reply({Dividend(June(2), 3)}, 1);
  EXPECT_THAT(m_Feed.Take(), ElementsAre("reload PETR4"));
  // The reply that failed its check left no trace: the event of 2 June still has the value 2, not
  // 3.
  WithPetr([&](TCalcAdjustAsset& petr) { EXPECT_EQ(petr.Checksum(), ListChecksum(merged)); });

  // This answers the reload, so it replaces the list although its checksum is wrong again.
  // Compared with the local events one value differs, 2 against 3, which gives VALUE and the
  // number 1.
  Reply({Dividend(June(1), 1), Dividend(June(2), 3)}, 1);
  EXPECT_THAT(statistics.Of(TVelmarStatisticType::stChecksumAdjust), ElementsAre("PETR4_B_0|VALUE|1"));
  EXPECT_EQ(g_AdjustManager->GetAdjustAsset(c_Petr)->lstAdjusts().at(1).dValue, 3);
}

TEST_F(Adjustments, BothSidesAdjustWhatIsBeforeAnEvent) {
  TFlatBars bars;
  Reply({Dividend(June(3), -1), Dividend(June(3), -1), Split(June(5), 0.5), Split(June(5), 0.5, false)});
  WithPetr([&](TCalcAdjustAsset& petr) {
    EXPECT_EQ(petr.AjustaPreco(true, June(1), 20), 20);  // without bars
    // The asset keeps this pointer to a local object, so the manager is released at the end of the
    // test, while the bars still exist.
    petr.SetData(&bars);
    // Both dividends of -1 count: -2 / 20 + 1 = 0.9. With the split of 5 June, 20 x 0.9 x 0.5 = 9.
    // One millisecond later the dividends no longer apply and 10 is left.
    EXPECT_DOUBLE_EQ(petr.AjustaPreco(true, June(3) - OneMillisecond, 20), 9);
    EXPECT_DOUBLE_EQ(petr.AjustaPreco(true, June(3), 20), 10);
    EXPECT_EQ(petr.AjustaPreco(true, June(5), 20), 20);
    // With false the price follows the view, and neither dividends nor splits are shown yet. With
    // true, as above, it is adjusted whatever the view is.
    EXPECT_EQ(petr.AjustaPreco(false, June(1), 20), 20);
    EXPECT_DOUBLE_EQ(petr.AddAdjustPrice(TDataserieAdjustType::datAdjust, June(1), 20), 18);
    // Of the two splits, the one that does not affect prices drives quantities: 5 x 0.5 = 2.5,
    // rounded to 2. Both together would give 1.25 and so 1. The way back divides: 1,000 / 0.5 =
    // 2,000.
    EXPECT_EQ(petr.AjustaQuantidade(true, June(1), 5), 2);
    EXPECT_EQ(petr.DesajustaQuantidade(true, June(1), 1'000), 2'000);
  });
  g_AdjustManager->SetAdjustDataForSplits(true);
  Flush();
  // The same call as before now gives 20 x 0.5 = 10, since splits are shown. The dividends stay
  // out of it.
  WithPetr([](TCalcAdjustAsset& petr) { EXPECT_DOUBLE_EQ(petr.AjustaPreco(false, June(1), 20), 10); });

  TAdjustAsset& main = *g_AdjustManager->GetAdjustAsset(c_Petr);
  EXPECT_EQ(main.AjustaPreco(20, June(1)), 20);  // the first call only asks
  EXPECT_DOUBLE_EQ(main.AjustaPreco(20, June(1)), 10);
  // A price this close to 0 comes back as exactly 0.
  EXPECT_EQ(main.AjustaPreco(5e-9, June(1)), 0);
  EXPECT_EQ(main.AjustaQuantidade(3, June(1)), 2);
  // A volume takes the price factor and the quantity factor together: 100 x 0.5 x 0.5 = 25.
  EXPECT_DOUBLE_EQ(main.AjustaVolume(100, June(1)), 25);
  ReleaseDataManager();
}

// Amounts since the previous close fold into one factor against that close; a multiplicative event among them scales
// the amount gathered; an event after the last loaded bar is measured against that bar, unless it is a total
// redemption; a cumulative product below 0 becomes 1. The bars close at 20 from 1 to 5 June.
TEST_F(Adjustments, TheMultipliersFoldTheEventsOfADayAgainstThePreviousClose) {
  struct TCase {
    const char* strName;
    TEvents events;
    TDateTime dtQuote;
    double dAdjusted;
  };
  // The two events after the last bar have the same date and amount and differ in the type alone,
  // so the type must explain why one gives 20 x (1 - 2 / 20) = 18 and the other leaves 20.
  TAdjustmentRec redemption = Dividend(June(8), -2);
  redemption.atTipo = ajtResgateTotalRV;
  const TCase cases[] = {
      // The split halves the amount of 1 before it meets the close: 20 x 0.5 x (0.5 / 20 + 1).
      {"a split, then a dividend of its day", {Split(June(3), 0.5), Dividend(June(3), 1)}, June(2), 10.25},
      {"the same day, once it has begun", {Split(June(3), 0.5), Dividend(June(3), 1)}, June(3), 20},
      {"a dividend after the last bar", {Dividend(June(8), -2)}, June(5), 18},
      {"a total redemption after the last bar", {redemption}, June(5), 20},
      // The dividend's own factor, -40 / 20 + 1 = -1, gives a negative product with the split: 1 in its place.
      {"a negative product", {Dividend(June(3), -40), Split(June(5), 0.5)}, June(1), 10},
  };
  TFlatBars bars;
  // The asset is the same from case to case, so each round has to leave neither a pointer to the
  // bars nor events that the next reply would be merged with.
  for (const TCase& c : cases) {
    Reply(c.events);
    WithPetr([&](TCalcAdjustAsset& petr) {
      petr.SetData(&bars);
      EXPECT_DOUBLE_EQ(petr.AjustaPreco(true, c.dtQuote, 20), c.dAdjusted) << c.strName;
      petr.SetData(nullptr);
    });
    // Whatever the next case sends replaces these events.
    Reply({Dividend(June(9), 1)}, 1);
    // The wrong checksum above made the asset ask for a reload. That request is dropped here, and
    // the next case's reply is taken as the answer to it.
    m_Feed.Take();
  }
  ReleaseDataManager();
}

// A full reload that follows a failed checksum logs how the local events differed from the server's, field by field
// or by count, and sends one statistic with the last kind of difference and their number.
TEST_F(Adjustments, AReloadTellsHowTheLocalEventsDiffered) {
  const TStatisticCapture statistics;
  Reply({Dividend(June(1), 1), Dividend(June(2), 1)});
  Reply({Dividend(June(2), 3)}, 1);
  // Empties the log, so that the lines counted below come from the reload alone.
  m_Log.Take();
  // The lists are compared by position. The first events agree. The second ones differ in value, 1
  // against 3, and in date, 2 against 4 June: two lines, and DATE is the last kind of difference.
  Reply({Dividend(June(1), 1), Dividend(June(4), 3)}, 1);
  EXPECT_TRUE(m_Log.Contains("TCalcAdjustAsset.AddAdjustList WRONG VALUE PETR4_B_0 L= 1<>3 =S")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("TCalcAdjustAsset.AddAdjustList WRONG DATE PETR4_B_0 L= ")) << m_Log.Text();
  EXPECT_EQ(m_Log.Count("TCalcAdjustAsset.AddAdjustList WRONG "), 2);
  EXPECT_THAT(statistics.Of(TVelmarStatisticType::stChecksumAdjust), ElementsAre("PETR4_B_0|DATE|2"));

  Reply({Dividend(June(5), 3)}, 1);
  // The rejected event of 5 June was not kept, so two local events meet three from the server. The
  // difference in count is reported once, as COUNT with the number 1.
  Reply({Dividend(June(1), 1), Dividend(June(4), 3), Dividend(June(5), 3)}, 1);
  EXPECT_TRUE(m_Log.Contains("TCalcAdjustAsset.AddAdjustList WRONG COUNT PETR4_B_0 L=2<>3=S")) << m_Log.Text();
  EXPECT_THAT(statistics.Of(TVelmarStatisticType::stChecksumAdjust),
              ElementsAre("PETR4_B_0|DATE|2", "PETR4_B_0|COUNT|1"));
  WithPetr([](TCalcAdjustAsset& petr) { EXPECT_EQ(petr.AdjustCount(), 3U); });
}

// The connector thread's register: an empty ticker has no events, an asset first known under the blank exchange is
// the same object under its own, and a removal is told even of an asset that had none.
TEST_F(Adjustments, TheConnectorThreadsRegisterFindsAnAssetUnderItsExchange) {
  TAdjustManager& manager = *g_AdjustManager;
  EXPECT_EQ(manager.GetAdjustAsset(TAssetIdentifier{"", 'F'}), nullptr);
  EXPECT_EQ(manager.FindAsset(TAssetIdentifier{"", 'F'}, false), nullptr);

  TAdjustAsset* blank = manager.GetAdjustAsset(TAssetIdentifier{"WINM26", ' '});
  ASSERT_NE(blank, nullptr);
  // This lookup moves the asset from the blank exchange to F. It must come before the two checks
  // below, which expect the new identifier on the old object and nothing left under the blank.
  EXPECT_EQ(manager.GetAdjustAsset(TAssetIdentifier{"WINM26", 'F'}), blank);
  EXPECT_EQ(blank->AssetID(), (TAssetIdentifier{"WINM26", 'F'}));
  EXPECT_EQ(manager.FindAsset(TAssetIdentifier{"WINM26", ' '}, false), nullptr);

  struct TRemovals : IAdjustAssetNotifiable {
    std::vector<std::string> lstCalls;
    void AdjustAssetChange(const TAssetIdentifier& AssetID, bool bRemoved) override {
      lstCalls.push_back(AssetID.strTicker + (bRemoved ? " removed" : " changed"));
    }
  } removals;
  manager.AddAdjustAssetSubscriber(&removals);
  manager.RemoveAsset(TAssetIdentifier{"VALE3", 'B'});
  manager.RemoveAsset(TAssetIdentifier{"WINM26", 'F'});
  EXPECT_THAT(removals.lstCalls, ElementsAre("VALE3 removed", "WINM26 removed"));
  EXPECT_EQ(manager.FindAsset(TAssetIdentifier{"WINM26", 'F'}, false), nullptr);
  // The subscriber is a local object, so it has to leave the manager before the test returns.
  manager.RemoveAdjustAssetSubscriber(&removals);
}

// On the connector thread, prices and candles adjust only with as many multipliers as events, and once the events
// were asked for; a candle value near 0 becomes 0 only when the candle is adjusted. Quantities follow the split
// setting alone.
TEST_F(Adjustments, TheConnectorThreadAdjustsOnlyWithAMultiplierPerEvent) {
  g_AdjustManager->SetAdjustData(true);
  g_AdjustManager->SetAdjustDataForSplits(true);
  TAdjustAsset& asset = *g_AdjustManager->GetAdjustAsset(TAssetIdentifier{"WINM26", 'F'});
  const TEvents events{Split(June(3), 0.5), Split(June(4), 0.5), Split(June(5), 0.5, false)};
  // Each the product of its own event's and the later ones'.
  const TAdjustMultiplier multipliers[] = {
      {.dSplitMult = 0.25, .dQtdMult = 0.5}, {.dSplitMult = 0.5, .dQtdMult = 0.5}, {.dQtdMult = 0.5}};
  // The bar is dated before the first event, so the product of all three multipliers applies to
  // it. The low of 5e-9 is there for the rule about values near 0.
  QuoteRec bar{.dtDate = June(1), .dOpen = 20, .dMax = 22, .dMin = 5e-9, .dClose = 21};

  // Two multipliers for three events: prices must stay as they are until the numbers match.
  asset.AddAdjustList(events, {multipliers[0], multipliers[1]});
  EXPECT_EQ(asset.AjustaPreco(20, June(1)), 20);  // asks for the events
  EXPECT_TRUE(asset.Requested());
  // The events have been asked for by now, so what still holds the adjustment back is the missing
  // multiplier.
  EXPECT_EQ(asset.AjustaPreco(20, June(1)), 20);
  EXPECT_EQ(asset.AjustaCandle(bar).Min, 5e-9);
  EXPECT_EQ(asset.AjustaPreco(5e-9, June(1)), 0);

  asset.AddAdjustList(events, {std::begin(multipliers), std::end(multipliers)});
  // The first event after the date picks the multiplier: 0.25 on 1 June gives 5. On 3 June that
  // day's event no longer counts, so the second one gives 10. On 5 June no event is left.
  EXPECT_EQ(asset.AjustaPreco(20, June(1)), 5);
  EXPECT_EQ(asset.AjustaPreco(20, June(3)), 10);
  EXPECT_EQ(asset.AjustaPreco(20, June(5)), 20);
  const TCandleInfo candle = asset.AjustaCandle(bar);
  EXPECT_EQ(candle.Open, 5);
  EXPECT_EQ(candle.Max, 5.5);
  EXPECT_EQ(candle.Close, 5.25);
  EXPECT_EQ(candle.Min, 0);
  EXPECT_EQ(asset.DesajustaQuantidade(1'000, June(1)), 2'000);
  g_AdjustManager->SetAdjustDataForSplits(false);
  EXPECT_EQ(asset.DesajustaQuantidade(1'000, June(1)), 1'000);
  EXPECT_EQ(asset.AjustaPreco(20, June(1)), 20);  // dividends only, and there are none
  // Puts the setting back, as the split setting was above, because the manager is reached through
  // a global pointer.
  g_AdjustManager->SetAdjustData(false);
}

// A block holds whole events while each leaves a byte free for the end mark: an event of 10 text characters takes
// 49 bytes after the 3 of the header, so it fits in 53 and not in 52. An adjusted quantity rounds half to even.
TEST_F(Adjustments, TheStreamBlockAndTheRoundedQuantities) {
  TAdjustmentRec event = Split(June(5), 0.5, false);
  event.strObserv = "0123456789";
  Reply({event});
  TFlatBars bars;
  WithPetr([&](TCalcAdjustAsset& petr) {
    {
      TByteWriter out;
      // 3 + 49 = 52 bytes are written and the 53rd stays free. The end mark is not written by
      // ToStream itself, so the position is 52.
      EXPECT_EQ(petr.ToStream(out, 53, 0), 1U);
      ASSERT_EQ(out.Position(), 52U);
      EXPECT_EQ(out.Written()[1], 1);
    }
    TByteWriter out;
    // With one byte less the event no longer leaves room for the end mark. The header of 3 bytes
    // is still written, with a count of 0.
    EXPECT_EQ(petr.ToStream(out, 52, 0), 0U);
    EXPECT_EQ(ToBytes(out.Written()), (TBytes{0, 0, 0}));

    petr.SetData(&bars);
    // 7 x 0.5 = 3.5 goes up to 4 and 5 x 0.5 = 2.5 goes down to 2, the even neighbour in both
    // cases.
    EXPECT_EQ(petr.AjustaQuantidade(true, June(1), 7), 4);
    EXPECT_EQ(petr.AjustaQuantidade(true, June(1), 5), 2);
    EXPECT_EQ(petr.AddAdjustQtd(TDataserieAdjustType::datBoth, June(1), 7), 4);
    // datAdjust stands for dividends alone, so the split leaves the quantity at 7.
    EXPECT_EQ(petr.AddAdjustQtd(TDataserieAdjustType::datAdjust, June(1), 7), 7);
    petr.SetData(nullptr);
  });
}

// A subscriber that raises is logged and dropped; the next one is still told, then and later.
TEST_F(Adjustments, TheViewDecidesTheFactorOfBarsThatSpanDays) {
  using enum TSerieLevel;
  struct TCase {
    TSerieLevel level;
    std::int32_t offset;
    std::int32_t factor;
    std::int32_t none, dividends, splits, both;
  };
  // Minutes and single days come back with factor 1 although 3 was asked for. Bars that span days,
  // and volume, get 2 to 5 according to the view. The point-and-figure row keeps the 7 that it
  // came with.
  const TCase cases[] = {
      {lvMinute, 5, 3, 1, 1, 1, 1}, {lvDay, 1, 3, 1, 1, 1, 1},         {lvDay, 2, 3, 2, 3, 4, 5},
      {lvWeek, 1, 1, 2, 3, 4, 5},   {lvMonth, 1, 1, 2, 3, 4, 5},       {lvYear, 1, 1, 2, 3, 4, 5},
      {lvVolume, 1, 1, 2, 3, 4, 5}, {lvPointFigure, 1, 7, 7, 7, 7, 7},
  };
  // The pointer to member chooses the column of expected factors, so one loop serves the four
  // views.
  const auto factors = [&](std::int32_t TCase::*expected) {
    OnCalc([&] {
      for (const TCase& c : cases) {
        EXPECT_EQ(Daemon().AdjustManager()->GetAdjustFactor(TDataSerieIdentifier(c_Petr, c.level, c.offset, c.factor)),
                  c.*expected)
            << LevelToStr(c.level) << " " << c.offset;
      }
    });
  };
  factors(&TCase::none);
  Data().ChangeAdjustState(true, false);
  Flush();
  factors(&TCase::dividends);
  Data().ChangeAdjustState(false, true);
  Flush();
  factors(&TCase::splits);
  Data().ChangeAdjustState(true, true);
  Flush();
  factors(&TCase::both);
  EXPECT_EQ(m_Log.Count("TCalcAdjustManager.ChangeAdjustView: Dividends=True Splits=True"), 1);

  Data().ChangeAdjustState(true, true);  // the view already shown
  Flush();
  // The three real changes above logged one line each. Asking for the view already shown adds
  // none.
  EXPECT_EQ(m_Log.Count("TCalcAdjustManager.ChangeAdjustView: "), 3);
}

TEST_F(Adjustments, TheFileGoesWithTheLastAssetAndKeepsNoReplayOrEmptyAsset) {
  const std::string path = GetUserDirPath() + "NewAdjust.aju";
  ReplaceFile(path, std::string("\xFF\x01"));
  OnCalc([&] {
    TCalcAdjustManager& manager = *Daemon().AdjustManager();
    // With no asset to save, the file is deleted rather than left with its old content.
    manager.SaveToFile();
    EXPECT_FALSE(FileExists(path));

    Daemon().ExchangeManager().AddExchangeInfo(
        {.strName = "Replay", .nExchange = 'r', .bReplay = true, .nReplayOriginalExchange = 'B'});
    const TEvents events = {Dividend(June(1), 1)};
    // The checksum matches, so the replay asset really holds an event. Its absence from the file
    // then comes from its exchange, while VALE3 below is left out for having no events.
    manager.FindAsset({"PETR4", 'r'}, true)->AddAdjustList(events, ListChecksum(events));
    ASSERT_EQ(manager.FindAsset({"PETR4", 'r'}, false)->AdjustCount(), 1U);
    manager.FindAsset(c_Vale, true);
    manager.SaveToFile();
    // Assets exist this time, so the file is written, but with nothing after its two opening
    // bytes.
    EXPECT_EQ(ReadFileText(path), "\xFF\x01");
  });
  EXPECT_TRUE(m_Log.Contains("TCalcAdjustManager.SaveToFile Count=0"));
}

TEST_F(Adjustments, ACryptoRecordIsReadOverAndABlankExchangeIsTakenOver) {
  DestroyDataManager();
  // Builds one whole record with a single event of 39 bytes: 1 for the type, 2 + 2 for two empty
  // texts, 8 + 8 for value and date, and 18 zeros. With ten characters of text this is the 49
  // bytes of the stream test.
  const auto record = [](std::uint8_t exchange) {
    TByteWriter out;
    out.Byte(2);
    out.Int32(0);
    out.Text("PETR4", AnsiStr16);
    out.Text(BolsaToStr(exchange), AnsiStr16);
    out.Byte(0);
    out.Byte(0);
    out.Word(1);
    out.Byte(Ord(ajtDividendo));
    out.Word(0);
    out.Word(0);
    out.Double(2);
    out.DateTime(June(1));
    out.Zeros(18);
    out.Byte(3);
    // The length is known only now, so it is written over the zero put after the first byte. It
    // counts the whole record, from its kind to the end mark.
    out.At(1).Int32(static_cast<std::int32_t>(out.Position()));
    const TByteSpan bytes = out.Written();
    return std::string(bytes.begin(), bytes.end());
  };
  // The record of exchange 12 comes first, so the one of B is found only if the reader steps over
  // the former by the right length.
  ReplaceFile(GetUserDirPath() + "NewAdjust.aju", "\xFF\x01" + record(12) + record('B'));
  CreateDataManager();
  Flush();
  m_Feed.Take();
  EXPECT_TRUE(m_Log.Contains("TCalcAdjustManager.LoadFromFile Count=1")) << m_Log.Text();
  WithPetr([](TCalcAdjustAsset& petr) {
    ASSERT_EQ(petr.AdjustCount(), 1U);
    EXPECT_EQ(petr.lstAdjusts()[0].dValue, 2);
  });

  OnCalc([] {
    TCalcAdjustManager& manager = *Daemon().AdjustManager();
    // Exchange 12 gets no asset even when the caller asks for one to be created.
    EXPECT_EQ(manager.FindAsset({"PETR4", 12}, true), nullptr);
    EXPECT_EQ(manager.GetAdjustAsset({}), nullptr);
    TCalcAdjustAsset* early = manager.FindAsset({"VALE3", ' '}, true);
    ASSERT_NE(early, nullptr);
    // The lookup under the real exchange takes the blank asset over even though it may not create
    // one, and the blank entry is gone afterwards.
    EXPECT_EQ(manager.FindAsset(c_Vale, false), early);
    EXPECT_EQ(early->AssetID(), c_Vale);
    EXPECT_EQ(manager.FindAsset({"VALE3", ' '}, false), nullptr);
  });
  // None of the lookups above, the one with an empty identifier included, may send a request to
  // the feed.
  EXPECT_THAT(m_Feed.Take(), IsEmpty());
}

TEST_F(Adjustments, TheRegisterAsksEachTimeCreatesOnlyWhereToldAndReportsARemoval) {
  struct TListener : IAdjustAssetNotifiable {
    explicit TListener(bool raises) : bThrow(raises) {}
    void AdjustAssetChange(const TAssetIdentifier& AssetID, bool bRemoved) override {
      lstCalls.push_back(AssetID.strTicker + (bRemoved ? " removed" : " changed"));
      if (bThrow) throw Exception("listener failed");
    }
    bool bThrow;
    std::vector<std::string> lstCalls;
  };
  TListener failing(true);
  TListener listening(false);
  OnCalc([&] {
    TCalcAdjustManager& manager = *Daemon().AdjustManager();
    // Asking for the events of an unknown asset does not create it. GetAdjustAsset does.
    manager.RequestAdjusts(c_Vale);
    EXPECT_EQ(manager.FindAsset(c_Vale, false), nullptr);
    ASSERT_NE(manager.GetAdjustAsset(c_Vale), nullptr);
    manager.GetAdjustAsset(c_Vale);

    manager.AddAdjustAssetSubscriber(&failing);
    manager.AddAdjustAssetSubscriber(&listening);
    // The failing listener comes first on purpose: its exception must not keep the second from
    // being told. PETR4, removed next, was never created and is reported all the same.
    manager.RemoveAsset(c_Vale);
    manager.RemoveAsset(c_Petr);
    // The failing listener needs no removal, as it was dropped when it raised.
    manager.RemoveAdjustAssetSubscriber(&listening);
    EXPECT_EQ(manager.FindAsset(c_Vale, false), nullptr);
  });
  EXPECT_THAT(m_Feed.Take(), ElementsAre("events VALE3", "events VALE3"));
  EXPECT_THAT(failing.lstCalls, ElementsAre("VALE3 removed"));
  EXPECT_THAT(listening.lstCalls, ElementsAre("VALE3 removed", "PETR4 removed"));
  EXPECT_TRUE(m_Log.Contains("TCalcAdjustManager.NotifyAssetListChange: nIndex=0 Class=")) << m_Log.Text();
}

TEST_F(Adjustments, ASubscriberThatRaisesIsDropped) {
  struct TListener : IAdjustListNotifiable {
    explicit TListener(bool raises) : bThrow(raises) {}
    void AdjustListChange(TCustomAdjustAsset&) override {
      // Counted before the exception, so a call that fails shows up too.
      ++nCalls;
      if (bThrow) throw Exception("listener failed");
    }
    bool bThrow;
    int nCalls = 0;
  };
  TListener failing(true);
  TListener listening(false);
  WithPetr([&](TCalcAdjustAsset& petr) {
    petr.AddAdjustListSubscriber(&failing);
    petr.AddAdjustListSubscriber(&listening);
    // The first round reaches both listeners and drops the failing one, the second reaches the
    // other alone: 1 call against 2.
    petr.NotifyAdjustListChange();
    petr.NotifyAdjustListChange();
    petr.RemoveAdjustListSubscriber(&listening);
  });
  EXPECT_EQ(failing.nCalls, 1);
  EXPECT_EQ(listening.nCalls, 2);
  EXPECT_TRUE(m_Log.Contains("TCalcAdjustAsset.NotifyAdjustListChange: nIndex=0 Class=")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("Exception=\"listener failed\"")) << m_Log.Text();
}

}  // namespace
}  // namespace velmar::test
