// The records of the Lirael data service: which requests count as the same, and their texts.
#include <gtest/gtest.h>

#include "info/economic_calendar_data_types.h"
#include "info/financials_data_types.h"
#include "info/insider_data_types.h"
#include "info/lirael_data_types.h"

namespace velmar::test {
namespace {

constexpr TDateTime c_dtMilli = 1.0 / 86'400'000;

TEST(InsiderRequests, DatesCountToTheNearestMillisecondAndInsiderIdsNotAtAll) {
  const TInsiderInformationRequest asked{.nInsiderID = 1,
                                         .AssetID = {"PETR4", 'B'},
                                         .idtType = TInsiderInformationDataType::idtMove,
                                         .dtBegin = 45'000 + 10 * c_dtMilli,
                                         .dtEnd = 45'030};
  auto other = asked;
  other.nInsiderID = 2;
  other.dtBegin = asked.dtBegin + 0.3 * c_dtMilli;
  EXPECT_TRUE(SameInsiderInformationRequest(asked, other));
  other.dtBegin = asked.dtBegin + 2 * c_dtMilli;
  EXPECT_FALSE(SameInsiderInformationRequest(asked, other));
  other = asked;
  other.AssetID.nBolsa = 'F';
  EXPECT_FALSE(SameInsiderInformationRequest(asked, other));

  const TSubsInsiderInformation subscription{.nInsiderID = 1, .bSubscribe = true, .AssetID = {"VALE3", 'B'}};
  auto another = subscription;
  another.nInsiderID = 9;
  EXPECT_TRUE(SameSubsInsiderInformation(subscription, another));
  another.bChangeDate = true;
  EXPECT_FALSE(SameSubsInsiderInformation(subscription, another));

  const TInsiderRankingRequest ranking{.nInsiderID = 1, .nBolsa = 'B', .nCountryID = 1, .dtBegin = 1, .dtEnd = 2};
  auto ranking2 = ranking;
  ranking2.nInsiderID = 3;
  EXPECT_TRUE(SameInsiderRankingRequest(ranking, ranking2));
  ranking2.nCountryID = 2;
  EXPECT_FALSE(SameInsiderRankingRequest(ranking, ranking2));
}

TEST(InsiderRecords, GroupsOutsideTheKnownOnesAreTheOthersAndACopiedScreeningHasNoData) {
  const std::pair<std::uint8_t, TInsiderInformationGroupType> groups[] = {
      {0, TInsiderInformationGroupType::igtControlador},    {4, TInsiderInformationGroupType::igtOrgaosTec},
      {5, TInsiderInformationGroupType::igtOutros},         {6, TInsiderInformationGroupType::igtTodos},
      {7, TInsiderInformationGroupType::igtConselhoFiscal}, {9, TInsiderInformationGroupType::igtOutros}};
  for (const auto& [value, group] : groups) EXPECT_EQ(ToInsiderGroupType(value), group) << int{value};

  TInsiderServerScreening screening;
  screening.strDescription = "s";
  screening.dctFilters.emplace()[TInsiderInformationGroupType::igtDiretoria] = {};
  screening.lstData.emplace().emplace_back();
  const auto copy = CopyInsiderServerScreening(screening);
  EXPECT_FALSE(copy.lstData.has_value());
  ASSERT_TRUE(copy.dctFilters.has_value());
  EXPECT_EQ(copy.dctFilters->size(), 1U);
  EXPECT_EQ(copy.strDescription, "s");
  EXPECT_EQ(TInsiderServerScreening().nItemCount, 100);
  EXPECT_EQ(TInsiderServerScreening().opType, TInsiderInformationOpType::iotAll);
}

TEST(LiraelTexts, NamesAndNumbers) {
  EXPECT_EQ(LiraelRequestTypeToString(TLiraelRequestType::artQvlATVSubscriber), "artQvlATVSubscriber");
  EXPECT_EQ(LiraelRequestTypeToString(TLiraelRequestType::artInsiderRanking), "artInsiderRanking");
  EXPECT_EQ(LiraelRequestTypeToString(TLiraelRequestType::artCryptoCalendarCategories), "frtUnknown");
  EXPECT_EQ(LiraelRequestTypeToString(TLiraelRequestType::artCryptoCalendarEvents), "frtUnknown");
  EXPECT_EQ(LiraelRequestTypeToString(TLiraelRequestType::artInsiderAlarm), "frtUnknown");
  EXPECT_EQ(InsiderAlarmTypeToString(TInsiderAlarmType{9}), "9");
  EXPECT_EQ(InsiderAlarmActionToString(TInsiderActionAlarm::iaDelete), "Delete");
  EXPECT_EQ(InsiderDataTypeToString(TInsiderInformationDataType{2}), "");
  EXPECT_EQ(FinancialsFrequencyTypeToString(TFinancialsFrequencyType{4}), "fftUnknown");
  EXPECT_EQ(FinancialsReportTypeToString(TFinancialsReportType::fftFlow), "fftFlow");
  EXPECT_EQ(CalendarIdsToText({1, 3, 5}), "1, 3, 5");
  EXPECT_EQ(CalendarIdsToText(std::vector<std::int32_t>(11, 2)), "Total Calendars: 11");
  EXPECT_EQ(CalendarIdsToText(std::vector<std::int32_t>(10, 2)), "2, 2, 2, 2, 2, 2, 2, 2, 2, 2");
  EXPECT_EQ(CalendarCountriesListRecToText({.nCalendarID = 4, .dtDate = 0}), "CalendarID=4 Date=30/12/1899");
}

}  // namespace
}  // namespace velmar::test
