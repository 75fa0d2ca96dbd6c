// What the series tests share: a series that shows its inner state, and views and listeners that write down what
// they are told.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/market/ticker_info.h"
#include "support/log_capture.h"
#include "support/serie_fixture.h"
#include "support/test_clock.h"

namespace velmar::test {

using testing::ElementsAre;
using testing::IsEmpty;

// 10 June 2026 is a Wednesday.
inline TDateTime InJune(int day, int hour = 0, int minute = 0, int second = 0) {
  return EncodeDateTime(2026, 6, day, hour, minute, second, 0);
}

// A series whose protected members the tests read.
class TProbeSerie : public TCustomDataSerie {
 public:
  using TCustomDataSerie::AddDailyToCandle;
  using TCustomDataSerie::m_bMaxCandleRequested;
  using TCustomDataSerie::m_DataSerie;
  using TCustomDataSerie::m_DataSerieModified;
  using TCustomDataSerie::m_DataSerieModifiedDaily;
  using TCustomDataSerie::m_nLastClosedIndex;
  using TCustomDataSerie::m_nLastNotifiedIndex;
  using TCustomDataSerie::m_sPriceIncrement;
  using TCustomDataSerie::m_tmrClose;
  using TCustomDataSerie::TCustomDataSerie;

  // The base items that a rebuild started from.
  std::vector<std::int32_t> lstBuiltFrom;

  std::int32_t CreateSerieValuesFrom(std::int32_t nStart) override {
    lstBuiltFrom.push_back(nStart);
    return -1;
  }
};

class TRecordingView : public IPriceSerieView {
 public:
  explicit TRecordingView(TAssetIdentifier asset = {"PETR4", 'B'}) : m_AssetID(std::move(asset)) {}

  std::vector<std::string> Take() { return std::exchange(lstCalls, {}); }

  std::vector<std::string> lstCalls;
  TFrequencySerieUpdate fsuFrequency = TFrequencySerieUpdate::fsuRealTime;
  std::function<void()> OnCall = [] {};  // runs after each call is written down

 private:
  const TAssetIdentifier& AssetID() const override { return m_AssetID; }
  TFrequencySerieUpdate GetCurrentFrequency() const override { return fsuFrequency; }
  void OnNewProgress(std::int32_t nProgress) override { Note(fmt::format("progress {}", nProgress)); }
  void RefreshConsistency(bool bConsistent) override { Note(fmt::format("consistent {}", bConsistent)); }
  void RefreshData() override { Note("refresh"); }
  void RefreshData(bool, std::int32_t nStart, TDataChangeAction action, std::int32_t) override {
    Note(fmt::format("index {} {}", nStart, ChangeActionToStr(action)));
  }
  void RefreshData(bool, const TQuoteIdentifier& qid, TDataChangeAction action, std::int32_t) override {
    Note(fmt::format("quote {} {}", qid.ToString(), ChangeActionToStr(action)));
  }
  void NotifyCandleClose(std::int32_t nIndexClosed) override { Note(fmt::format("closed {}", nIndexClosed)); }
  void NotifyEmptyData(bool bNotifyCSV) override { Note(bNotifyCSV ? "empty csv" : "empty"); }
  void Note(std::string call) {
    lstCalls.push_back(std::move(call));
    OnCall();
  }

  TAssetIdentifier m_AssetID;
};

class TRecordingListener : public IDataSerieNotifiable {
 public:
  std::vector<std::string> lstCalls;
  std::vector<std::vector<std::uint8_t>> lstOldItems;  // what each call passed as the earlier item
  bool bThrow = false;
  std::function<void()> OnCall = [] {};

 private:
  void OnNewData(TCustomDataSerie&, std::int32_t nIndex, TDataChangeAction action, TByteSpan pOldItem) override {
    lstCalls.push_back(fmt::format("{} {}", ChangeActionToStr(action), nIndex));
    lstOldItems.emplace_back(pOldItem.begin(), pOldItem.end());
    OnCall();
    if (bThrow) throw Exception("listener failed");
  }
  bool IsLocal() const override { return false; }
  bool WaitingBaseSerie() const override { return false; }
  void BaseSerieReceived() override {}
  std::string ToString() const override { return "TRecordingListener"; }
};

// A listener that writes every call, under its name, into a journal that the listeners of one test share. It can
// act during a call, and then raise.
class TJournaledListener {
 public:
  TJournaledListener(std::string strName, std::vector<std::string>& journal)
      : m_strName(std::move(strName)), m_Journal(journal) {}

  bool bThrow = false;
  std::function<void()> OnCall = [] {};

 protected:
  ~TJournaledListener() = default;
  void Note(const std::string& call) {
    Write(call);
    OnCall();
    if (bThrow) throw Exception("listener failed");
  }
  // Without acting or raising.
  void Write(const std::string& call) { m_Journal.push_back(m_strName + " " + call); }

 private:
  std::string m_strName;
  std::vector<std::string>& m_Journal;
};

// Listeners of one kind made by name, and the journal they write.
template <std::derived_from<TJournaledListener> TListener>
class TJournalTest : public testing::Test {
 protected:
  TListener& Listener(const std::string& name) {
    return *m_lstListeners.emplace_back(std::make_unique<TListener>(name, m_Journal));
  }
  std::vector<std::string> Take() { return std::exchange(m_Journal, {}); }

  TLogCapture m_Log;
  std::vector<std::string> m_Journal;
  std::vector<std::unique_ptr<TListener>> m_lstListeners;
};

// The display options are process-wide: each test sets those it needs and leaves them as it found them.
class TSerieTest : public testing::Test {
 protected:
  TSerieTest() {
    g_ExtendedHours = TExtendedHoursType::ehShow;
    g_ExtendedDailyHours = TExtendedDailyHoursType::edShow;
    g_ElectronicHours = TElectronicHoursType::ehElectronicShow;
  }
  ~TSerieTest() override {
    g_ExtendedHours = m_Saved.eh;
    g_ExtendedDailyHours = m_Saved.ed;
    g_ElectronicHours = m_Saved.el;
  }

  std::unique_ptr<TProbeSerie> Probe(TSerieLevel level, std::int32_t offset = 1, std::int32_t factor = 1) {
    return m_Fixture.Create<TProbeSerie>(nullptr, level, offset, factor, TFrequencySerieUpdate::fsuRealTime);
  }

 private:
  struct {
    TExtendedHoursType eh = g_ExtendedHours;
    TExtendedDailyHoursType ed = g_ExtendedDailyHours;
    TElectronicHoursType el = g_ElectronicHours;
  } m_Saved;

 protected:
  TTestClock m_Clock{InJune(10, 12)};
  TLogCapture m_Log;
  TSerieFixture m_Fixture;
};

}  // namespace velmar::test
