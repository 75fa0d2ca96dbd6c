// What a program's call of a built-in indicator function asks of the indicator framework: for each function that has
// a calculator here, the name under which the calculator reads each of the call's arguments, and what the calculator
// needs that only the calculation thread's asset holds. The table is constant; the machine that
// runs the program reads it on its own thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "model/market/indicator_type.h"
#include "model/market/param_rec.h"
#include "strategy/compiler/language_data_types.h"

namespace velmar {

struct TIndicatorFunctionRow;

// How the calculator reads an argument whose value is not the call's own value in the calculator's type.
enum class TIndicatorArgumentForm : std::uint8_t {
  // The call's value, converted to the calculator's type.
  afValue,
  // A Boolean that is true when the call's value is 0.
  afIsZero,
  // The call's integer date with the next argument's integer time, as a date-time (a float); the next argument is
  // not handed on by itself.
  afDateWithNextTime,
  // As afDateWithNextTime, but a call that gives no date (0) hands 0, no date, on.
  afOptionalDateWithNextTime,
  // A number of minutes under the first name, and under the second the power meter's period: the rolling window of
  // the last minutes when the number is above 0, else the fixed range from the next argument's date when it gives
  // one, else the current day.
  afWindowMinutes,
  // The call's integer date as the date-time of that day's start, and the day after's start for the end of a range
  // that takes in the whole day; 0, no date, stays 0.
  afDayStart,
  afDayEnd,
};

// One argument of the call as the calculator reads it: under one or two names (the second empty when one), as an
// integer, a float or a Boolean, in the given form. An argument whose names are both empty is not handed on: the
// argument before it took it in, or strWhyNot says why the calculator has no key for it.
struct TIndicatorArgumentMap {
  std::string_view strName;
  TLanguageDataType Type = TLanguageDataType::dtInteger;
  std::string_view strAlsoName = {};
  TIndicatorArgumentForm Form = TIndicatorArgumentForm::afValue;
  std::string_view strWhyNot = {};
};

// A parameter that the calculator needs for the function whatever the call's arguments.
struct TIndicatorFixedParam {
  std::string_view strName;
  std::int64_t nValue = 0;
  TLanguageDataType Type = TLanguageDataType::dtInteger;
};

struct TIndicatorCallMap {
  static constexpr std::size_t c_nMaxArguments = 13;

  IndicatorType Type;
  std::array<TIndicatorArgumentMap, c_nMaxArguments> arArguments{};
  // What the calculator reads that only the calculation thread's asset holds (its daily series, its trades, its book
  // or another asset's series), so that it is made only over that thread's price series; empty when it reads only
  // the series it is made over and the sub-calculators it requests over that series.
  std::string_view strNeeds = {};
  TIndicatorFixedParam Fixed = {};
  // The type of the calculator that computes the function, where it is not the function's own: a function that
  // stands for one way of using another calculator, as the exponential average does for the average's.
  std::optional<IndicatorType> CalculatorType = {};

  IndicatorType Calculator() const { return CalculatorType.value_or(Type); }
  // Whether the argument at nIndex reaches the calculator, by itself or with the argument before it.
  bool HandsOn(std::size_t nIndex) const;
};

// Null for a function whose calculator this table does not describe.
const TIndicatorCallMap* FindIndicatorCallMap(IndicatorType Type);
// The functions the table describes, in its order.
std::span<const TIndicatorCallMap> IndicatorCallMaps();
// The language's row of the function of that type; null for a type that no function stands for.
const TIndicatorFunctionRow* FindIndicatorFunctionRow(IndicatorType Type);

// The call's arguments, one slot each as the start-up code pushed them (an integer, a Boolean as 1 or 0, or the bits
// of a float), completed by the defaults of the parameters left out.
class TIndicatorArguments {
 public:
  TIndicatorArguments(const TIndicatorFunctionRow& Row, std::span<const std::int64_t> Slots);

  std::size_t Count() const { return m_nCount; }
  TLanguageDataType TypeAt(std::size_t nIndex) const;
  std::int64_t SlotAt(std::size_t nIndex) const { return m_arSlots[nIndex]; }
  // The text that tells calls of one function apart: the values in order, separated by commas, integers and Booleans
  // in decimal, floats in their shortest form.
  std::string KeyText() const;
  // The calculator's parameter list, by the map: "itType", the calculator's type, unless an argument goes by that name;
  // the map's fixed parameter; and the arguments.
  ParamArray CalculatorParams(const TIndicatorCallMap& Map) const;

 private:
  std::pair<std::int64_t, std::int64_t> CalculatorValues(const TIndicatorArgumentMap& Argument,
                                                         std::size_t nIndex) const;

  const TIndicatorFunctionRow& m_Row;
  std::array<std::int64_t, 16> m_arSlots{};
  std::size_t m_nCount = 0;
};

}  // namespace velmar
