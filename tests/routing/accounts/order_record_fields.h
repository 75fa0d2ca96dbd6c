// The fields of a stored order record that every version has, laid out by hand, for the tests of the order record
// and of the account files that hold such records.
#pragma once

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

}  // namespace velmar::test::order_record
