// Back-office and exchange-limit reports in the form in which they cross to a host application. Field order and widths
// are a binary interface. Texts and arrays borrow from the library, for the call that hands the report over.
#pragma once

#include <cstdint>

#include "model/routing/host_records.h"

namespace velmar {

// The days for which an account has brokerage notes.
struct TLibraryBackOfficeNoteDateListReturnRec {
  std::uint8_t Version = 0;
  std::int32_t BrokerID = 0;
  TAccountIdentifier AccountID;
  // Each array has its own count, so the two lists may differ in length and either may be empty.
  // An unset one is null with a count of 0.
  const THostSystemTime* BovespaDates = nullptr;
  std::int32_t BovespaDatesLength = 0;
  const THostSystemTime* BmfDates = nullptr;
  std::int32_t BmfDatesLength = 0;
  std::int64_t MessageID = 0;
};

// An array element, without a Version. The host steps from one to the next by the struct's size,
// 48 bytes with 8-byte pointers, so a field added even at the end misplaces the elements after the
// first.
struct TBankStatementLineRec {
  THostSystemTime DateMov;
  THostSystemTime DateLiq;
  const char16_t* History = nullptr;
  double CurrentValue = 0;
};

struct TLibraryBackOfficeBankStatementReturnRec {
  std::uint8_t Version = 0;
  std::int32_t BrokerID = 0;
  TAccountIdentifier AccountID;
  THostSystemTime DateStart;
  THostSystemTime DateEnd;
  const char16_t* BrokerLogoURL = nullptr;
  const char16_t* ClientName = nullptr;
  const char16_t* Address = nullptr;
  const char16_t* AddressFull = nullptr;
  const char16_t* Advisor = nullptr;
  // The count stands before the pointer here but after it in the date lists above, so the order
  // can't be carried over from one record to another.
  std::int32_t ItemsLength = 0;
  const TBankStatementLineRec* Items = nullptr;
  double Initial = 0;
  double AvailableInitial = 0;
  std::int64_t MessageID = 0;
};

// Names its client by ClientCode, with no broker id or account identifier. From BrokerNome to
// Advisor the fields are all text pointers, so exchanging two of them compiles and shows up only
// as wrong text at the host.
struct TLibraryBackOfficeBalanceReturnRec {
  std::uint8_t Version = 0;
  const char16_t* ClientCode = nullptr;
  double Available = 0;
  double Total = 0;
  double Proj_D1 = 0;
  double Proj_D2 = 0;
  double Proj_D3 = 0;
  const char16_t* BrokerNome = nullptr;
  const char16_t* BrokerAddress = nullptr;
  const char16_t* BrokerAddressFull = nullptr;
  const char16_t* BrokerPhone = nullptr;
  const char16_t* BrokerInternet = nullptr;
  const char16_t* BrokerCNPJ = nullptr;
  const char16_t* BrokerOmbudsman = nullptr;
  const char16_t* BrokerPatentLetter = nullptr;
  const char16_t* BrokerEmail = nullptr;
  const char16_t* BrokerEmailOmbudsman = nullptr;
  const char16_t* BrokerNum = nullptr;
  const char16_t* BrokerLogoURL = nullptr;
  const char16_t* ClientName = nullptr;
  const char16_t* Address = nullptr;
  const char16_t* AddressFull = nullptr;
  const char16_t* Phone = nullptr;
  const char16_t* CPF = nullptr;
  const char16_t* CodClient = nullptr;
  const char16_t* Advisor = nullptr;
  THostSystemTime DateLastCheck;
  THostSystemTime DateLastChange;
  std::int64_t MessageID = 0;
  double TotalGrossFixedIncome = 0;
  double TotalNetFixedIncome = 0;
  double DailyGrossFixedIncome = 0;
  double DailyNetFixedIncome = 0;
};

struct TEarningLineRec {
  const char16_t* ClientCode = nullptr;
  const char16_t* Description = nullptr;
  const char16_t* Ticker = nullptr;
  // 32 bits, where the order and position records use 64 for quantities, so it holds at most
  // 2147483647.
  std::int32_t Qtd = 0;
  double ValueEarning = 0;
  double ValueIR = 0;
  double ValueLiqPrev = 0;
  THostSystemTime DataLiq;
};

struct TLibraryBackOfficeEarningReturnRec {
  std::uint8_t Version = 0;
  std::int32_t BrokerID = 0;
  TAccountIdentifier AccountID;
  const char16_t* BrokerURL = nullptr;  // of the logo
  std::int32_t ItemsLength = 0;
  const TEarningLineRec* Items = nullptr;
  std::int64_t MessageID = 0;
};

// Takes 32 bytes with 8-byte pointers, so the element at index 2 starts at byte 64.
struct TBrokerageVolumeLineRec {
  const char16_t* Account = nullptr;
  const char16_t* Name = nullptr;
  double ValueOp = 0;
  double ValueBrokerage = 0;
};

// Has a broker but no account identifier, since each line names its own account.
struct TLibraryBackOfficeBrokerageVolumeReturnRec {
  std::uint8_t Version = 0;
  std::int32_t BrokerID = 0;
  const char16_t* BrokerURL = nullptr;  // of the logo
  std::int32_t ItemsLength = 0;
  const TBrokerageVolumeLineRec* Items = nullptr;
  std::int64_t MessageID = 0;
};

struct TLibraryAccountExchangeLimitResult {
  std::uint8_t Version = 0;
  TAccountIdentifier AccountID;
  const char16_t* RequestID = nullptr;
  const char16_t* TextMessage = nullptr;
  std::uint32_t StatusFlags = 0;
};

struct TLibraryAccountExchangeLimitValueResult {
  std::uint8_t Version = 0;
  TAccountIdentifier AccountID;
  const char16_t* RequestID = nullptr;
  const char16_t* TextMessage = nullptr;
  // The figures from here to ZeroingPercentage keep the order of those in
  // TKrovanAccountExchangeLimitValueResult. They are all doubles, so the compiler won't notice two
  // that are exchanged.
  double Financial = 0;
  double AvailableFinancial = 0;
  double BMFClosedPnl = 0;
  double LimitWarratiesBalance = 0;
  double MaxAcceptableLoss = 0;
  double AllocatedBMFLimit = 0;
  double ZeroingPercentage = 0;
  std::uint32_t StatusFlags = 0;
};

struct TLibraryExchangeLimitSummaryResult {
  std::uint8_t Version = 0;
  std::int32_t BrokerID = 0;
  std::uint8_t MarginType = 0;  // TMarginType
};
// Version is at 0, BrokerID at 4 and MarginType at 8, followed by 3 bytes of padding.
static_assert(sizeof(TLibraryExchangeLimitSummaryResult) == 12);

// The terms document, as a file.
struct TLibraryExchangeLimitTermsResult {
  std::uint8_t Version = 0;
  std::int32_t BrokerID = 0;
  const char16_t* RequestID = nullptr;
  const char16_t* TextMessage = nullptr;
  std::int32_t FileSize = 0;
  // Raw bytes that may include zeros, so FileSize alone gives the end.
  const std::uint8_t* FileItem = nullptr;
};

}  // namespace velmar
