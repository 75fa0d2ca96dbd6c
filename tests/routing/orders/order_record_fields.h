// The fields of a stored order record that every version has, and a whole record of today's version, laid out by
// hand, for the tests of the order record and of the account files that hold such records.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "sandbox/wire.h"

namespace velmar::test::order_record {

using sandbox::TFields;

inline constexpr TDateTime c_dtCreation = 46000.5;
inline constexpr TDateTime c_dtUpdate = 46000.75;

// Fields 2 to 33, the part that every version has. The message is "Ação" in Windows-1252.
inline TFields CommonFields() {
  return TFields()
      .Text16("PETR4")
      .Text16("B")
      .U8(0)
      .Text16("")
      .Text16("C1")
      .Text16("")
      .Text16("")
      .Double(2.0)
      .I64(100)
      .U8(1)
      .Double(0)
      .U8(2)
      .U8(1)
      .U8(200)
      .Double(0)
      .Double(0)
      .Double(0)
      .Double(0)
      .Double(0)
      .U8(200)
      .U32(1002)
      .I64(40)
      .I64(60)
      .Double(1.5)
      .U8(1)
      .Text16("A\xE7\xE3o")
      .Double(c_dtCreation)
      .Double(c_dtUpdate)
      .Double(0)
      .I64(77)
      .I64(12'500)
      .I64(0);
}

// The version byte, then the fields that every version has.
inline TFields RecordHead(std::uint8_t nVersion) { return TFields().U8(nVersion).Append(CommonFields()); }

// Fields 34 to 43, which version 8 has in full.
inline TFields FieldsUpToEventID() {
  return TFields()
      .Double(46000.6)
      .U8(1)
      .I64(9)
      .I64(3)
      .U8(5)
      .U8(1)
      .U8(1)
      .I64(55)
      .I64(-1)  // the hedge id, sign-extended
      .I64(900);
}

// Two trades, of 20 and 40; the quantities take four bytes up to version 8.
inline TFields Executions(bool bShortQtd) {
  TFields fields;
  fields.I32(2);
  for (const auto& [date, qtd, id] : {std::tuple{c_dtCreation, 20, "E1"}, std::tuple{c_dtUpdate, 40, "E2"}}) {
    fields.Double(date);
    if (bShortQtd) {
      fields.I32(qtd);
    } else {
      fields.I64(qtd);
    }
    fields.Double(1.5).U8(0).Text16(id);
  }
  return fields;
}

// An execution of the block form: a trade (0) of 5 at 3, its id one byte a character.
struct BlockExecution {
  TDateTime dtDate = c_dtUpdate;
  std::int64_t nQtd = 5;
  double dPrice = 3;
  std::uint8_t nType = 0;  // TExecutionType
  std::string strExecID = "E3";

  TFields Fields() const { return TFields().Double(dtDate).I64(nQtd).Double(dPrice).U8(nType).Text16(strExecID); }
};

// The block form of an order's executions: one byte that is skipped, then a 16-bit count and the executions.
struct ExecutionBlock {
  std::uint8_t nSkipped = 0;
  std::vector<BlockExecution> lstExecutions;

  TFields Fields() const {
    TFields fields = TFields().U8(nSkipped).U16(static_cast<std::uint16_t>(lstExecutions.size()));
    for (const BlockExecution& execution : lstExecutions) fields.Append(execution.Fields());
    return fields;
  }
};

// A record of the version that is written today, with every field set.
inline TFields Version15Record() {
  return RecordHead(15)
      .Append(FieldsUpToEventID())
      .U8(3)
      .Text16("X1")
      .Text16("Bob")
      .U8(2)
      .Append(Executions(false))
      .U8(99)
      .Text16("memo");
}

}  // namespace velmar::test::order_record
