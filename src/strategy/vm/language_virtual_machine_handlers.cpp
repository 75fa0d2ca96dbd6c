// The instructions, bound to their codes by one constant table. Every operand slot is checked against the stack;
// a slot outside it is the code's fault, an exception that ends the run.
#include <fmt/format.h>

#include <array>
#include <bit>
#include <cmath>

#include "platform/number_text.h"
#include "platform/numbers.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

namespace {

// Slots are untyped 64-bit cells, and the instruction decides how to read them. The bits are taken
// as they are, with no conversion: a slot holding the integer 1 reads here as a tiny denormal, not
// as 1.0. ItoF is the instruction that converts.
double AsFloat(std::int64_t nSlot) { return std::bit_cast<double>(nSlot); }
std::int64_t FromFloat(double dValue) { return std::bit_cast<std::int64_t>(dValue); }
// Integer arithmetic runs on unsigned values, where overflow wraps modulo 2^64; on signed ones it
// would be undefined. The largest Int64 plus 1 becomes the smallest.
std::int64_t Wrap(std::uint64_t nValue) { return static_cast<std::int64_t>(nValue); }

// A jump's target; one outside the code ends the loop, whatever its distance.
std::int32_t JumpTarget(std::int32_t nPointer, std::int32_t nDistance, std::int32_t nCount) {
  // The sum is made in 64 bits, so an extreme distance cannot overflow it. With 100 instructions
  // and the pointer at 10, a distance of 5 gives 15, 200 gives 100 and -11 gives -1; the run loop
  // stops on both of the last two.
  const std::int64_t target = std::int64_t{nPointer} + nDistance;
  if (target < 0) return -1;
  return target > nCount ? nCount : static_cast<std::int32_t>(target);
}

}  // namespace

void TCustomLanguageVirtualMachine::SlotFault(std::int64_t nIndex) const {
  throw ELanguageVMError(fmt::format("Slot {} is outside the stack of {} slots", nIndex, m_arControlStack.size()));
}

// New slots are zero, and DoCall relies on it: of the three cells it puts below a frame it writes
// two, and the third keeps its 0, as do the locals above.
void TCustomLanguageVirtualMachine::GrowStack(std::int64_t nSlots) {
  if (nSlots < 0) throw ELanguageVMError(fmt::format("Negative frame size {}", nSlots));
  // The room left is compared, not the new size, because adding a huge nSlots to the size could
  // overflow.
  if (nSlots > c_nMaxStackSlots - static_cast<std::int64_t>(m_arControlStack.size()))
    throw ELanguageVMError(fmt::format("The stack would pass {} slots", c_nMaxStackSlots));
  // Growing may move the stack's memory, so a reference to a slot taken earlier must not be used
  // afterwards.
  m_arControlStack.resize(m_arControlStack.size() + static_cast<std::size_t>(nSlots), 0);
}

// The value comes as a copy, so a caller may pass a slot's content although push_back can move the
// stack.
void TCustomLanguageVirtualMachine::PushSlot(std::int64_t nValue) {
  if (static_cast<std::int64_t>(m_arControlStack.size()) >= c_nMaxStackSlots)
    throw ELanguageVMError(fmt::format("The stack would pass {} slots", c_nMaxStackSlots));
  m_arControlStack.push_back(nValue);
}

// The floor is the end of the running frame's locals, so just the cells pushed above them can go.
// With the floor at 10 and 12 slots, popping 2 is allowed and popping 3 throws. nCount must not be
// negative; PopN passes 1 or 2.
void TCustomLanguageVirtualMachine::PopSlots(std::int64_t nCount) {
  if (static_cast<std::int64_t>(m_arControlStack.size()) - nCount < m_nFrameFloor)
    throw ELanguageVMError("Pop below the running frame");
  m_arControlStack.resize(m_arControlStack.size() - static_cast<std::size_t>(nCount));
}

// Counts from the top, starting at 1. With 12 slots and the floor at 10, k = 1 is slot 11, k = 2
// is slot 10 and k = 3 throws. The result is a reference, through which ApplyAssetParameter also
// writes.
std::int64_t& TCustomLanguageVirtualMachine::TopSlot(std::int64_t k) {
  const std::int64_t index = static_cast<std::int64_t>(m_arControlStack.size()) - k;
  if (k <= 0 || index < m_nFrameFloor) throw ELanguageVMError("Read below the running frame");
  return m_arControlStack[static_cast<std::size_t>(index)];
}

// One static function for each instruction, with one signature so that a table of plain pointers
// can hold them. Each must leave the instruction pointer where the run goes on: through Advance,
// through Jump, or through DoCall and DoRet, which set it themselves. Where Advance comes last, an
// instruction that throws leaves the pointer on itself.
struct TVMHandlers {
  using TVM = TCustomLanguageVirtualMachine;
  using THandler = void (*)(TVM&, const VMCode&, std::int32_t&, std::uint16_t&);

  static void Advance(TVM& vm) { ++vm.m_nInstructionPtr; }
  static void Jump(TVM& vm, const VMCode& c, bool bTaken) {
    // The distance counts from the jump itself: 1 equals falling through and 0 would repeat the
    // jump. DoCall differs, as it adds one more to its distance.
    if (bTaken)
      vm.m_nInstructionPtr = JumpTarget(vm.m_nInstructionPtr, c.ResultOp, vm.m_nProgramCodeCount);
    else
      Advance(vm);
  }

  // Arithmetic.
  static void AddI(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    // Both operands are copied before the result is written, so ResultOp may name the same slot as
    // an operand.
    const auto a = static_cast<std::uint64_t>(vm.Slot(c.Op1)), b = static_cast<std::uint64_t>(vm.Slot(c.Op2));
    vm.Slot(c.ResultOp) = Wrap(a + b);
    Advance(vm);
  }
  static void SubI(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    const auto a = static_cast<std::uint64_t>(vm.Slot(c.Op1)), b = static_cast<std::uint64_t>(vm.Slot(c.Op2));
    vm.Slot(c.ResultOp) = Wrap(a - b);
    Advance(vm);
  }
  static void MulI(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    const auto a = static_cast<std::uint64_t>(vm.Slot(c.Op1)), b = static_cast<std::uint64_t>(vm.Slot(c.Op2));
    // The low 64 bits of a product are the same for signed and unsigned factors, so negative
    // operands come out right.
    vm.Slot(c.ResultOp) = Wrap(a * b);
    Advance(vm);
  }
  // An integer division gives a FLOAT.
  static void DivI(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t& nFlags) {
    // 7 and 2 give 3.5. The operands become doubles first, so integers beyond 2^53 may be rounded.
    // A zero divisor stores 0, which reads as zero both as an integer and as a float, and raises
    // the flag for the caller of Step to judge.
    const std::int64_t a = vm.Slot(c.Op1), b = vm.Slot(c.Op2);
    std::int64_t& result = vm.Slot(c.ResultOp);
    if (b == 0) {
      nFlags |= vmflags::c_nDivisionByZero;
      result = 0;
    } else {
      result = FromFloat(static_cast<double>(a) / static_cast<double>(b));
    }
    Advance(vm);
  }
  static void AddF(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    const double a = AsFloat(vm.Slot(c.Op1)), b = AsFloat(vm.Slot(c.Op2));
    vm.Slot(c.ResultOp) = FromFloat(a + b);
    Advance(vm);
  }
  static void SubF(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    const double a = AsFloat(vm.Slot(c.Op1)), b = AsFloat(vm.Slot(c.Op2));
    vm.Slot(c.ResultOp) = FromFloat(a - b);
    Advance(vm);
  }
  static void MulF(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    const double a = AsFloat(vm.Slot(c.Op1)), b = AsFloat(vm.Slot(c.Op2));
    vm.Slot(c.ResultOp) = FromFloat(a * b);
    Advance(vm);
  }
  // A zero divisor leaves the result as it was; a NaN divisor divides.
  static void DivF(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t& nFlags) {
    // Negative zero equals 0.0 as well, so it also counts as a division by zero.
    const double a = AsFloat(vm.Slot(c.Op1)), b = AsFloat(vm.Slot(c.Op2));
    std::int64_t& result = vm.Slot(c.ResultOp);
    if (b == 0.0)
      nFlags |= vmflags::c_nDivisionByZero;
    else
      result = FromFloat(a / b);
    Advance(vm);
  }

  // Copies.
  static void CopOp(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    const std::int64_t value = vm.Slot(c.Op1);
    vm.Slot(c.ResultOp) = value;
    Advance(vm);
  }
  static void CopCt(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    // A 64-bit constant lies in two 32-bit operands, the low half in Op1 and the high half in Op2.
    // The casts to unsigned keep a negative low half from spreading its sign over the high one:
    // Op1 = -1 with Op2 = 0 gives 4294967295, and only -1 in both gives -1.
    vm.Slot(c.ResultOp) =
        Wrap(std::uint64_t{static_cast<std::uint32_t>(c.Op2)} << 32 | static_cast<std::uint32_t>(c.Op1));
    Advance(vm);
  }
  static void ItoF(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    const std::int64_t value = vm.Slot(c.Op1);
    vm.Slot(c.ResultOp) = FromFloat(static_cast<double>(value));
    Advance(vm);
  }
  // A NaN or a float beyond Int64 has no integer: the run-time error.
  static void FtoI(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    const double value = AsFloat(vm.Slot(c.Op1));
    vm.Slot(c.ResultOp) = Trunc(value);
    Advance(vm);
  }
  // Array elements outside the stack read 0 and take no write; the frame checks of Ret catch a write into a frame.
  static bool ElementIndex(TVM& vm, std::int32_t nStart, std::int64_t nIndex, std::int64_t& nElement) {
    std::int64_t at = 0;
    // With the frame at 10, an array starting at offset 4 and index 3, the element is slot 17. The
    // index is whatever the program computed, so the sum is checked for overflow before it is
    // compared with the stack size.
    if (__builtin_add_overflow(vm.m_nStackTop + nStart, nIndex, &at)) return false;
    nElement = at;
    return at >= 0 && at < static_cast<std::int64_t>(vm.m_arControlStack.size());
  }
  static void CopFromAr(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    std::int64_t element = 0;
    // Op1 is the offset of the array's first slot itself, while Op2 names the slot that holds the
    // index. CopToAr takes the offset from ResultOp and the index through Op1.
    const std::int64_t value = ElementIndex(vm, c.Op1, vm.Slot(c.Op2), element) ? vm.SlotAt(element) : 0;
    vm.Slot(c.ResultOp) = value;
    Advance(vm);
  }
  static void CopToAr(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    std::int64_t element = 0;
    const std::int64_t value = vm.Slot(c.Op2);
    if (ElementIndex(vm, c.ResultOp, vm.Slot(c.Op1), element)) vm.SlotAt(element) = value;
    Advance(vm);
  }

  // Series.
  static void CopFrDtSr(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t& nFlags) {
    vm.DoCopFrDtSr(c, nFlags);
    Advance(vm);
  }
  static void CopFrIpSr(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t& nFlags) {
    vm.DoCopFrIpSr(c, nFlags);
    Advance(vm);
  }
  static void CopFrVrSr(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    const std::int64_t k = vm.Slot(c.Op2);
    std::int64_t value = 0;
    // Slot(-1), the cell just below the frame's base, and Op1 together select the list. No list, a
    // negative k or a position before the start gives 0: at position 50, k = 3 reads element 47,
    // and k = 51 would be element -1. Refusing a negative k first also keeps the subtraction from
    // overflowing.
    if (const auto* list = vm.VariableList(vm.Slot(-1), c.Op1); list && k >= 0) {
      const std::int64_t d = std::int64_t{vm.m_nCurrentPos} - k;
      if (d >= 0 && d < static_cast<std::int64_t>(list->size())) value = (*list)[static_cast<std::size_t>(d)];
    }
    vm.Slot(c.ResultOp) = value;
    Advance(vm);
  }
  static void CopToVrSr(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    const std::int64_t k = vm.Slot(c.Op1);
    const std::int64_t value = vm.Slot(c.Op2);
    if (auto* list = vm.VariableList(vm.Slot(-1), c.ResultOp)) {
      std::int64_t d = 0;
      // Here a negative k is not refused beforehand and names a later element if the list reaches
      // that far, so the subtraction itself must be checked: the smallest Int64 as k would
      // overflow it. A write outside the list is dropped.
      if (!__builtin_sub_overflow(std::int64_t{vm.m_nCurrentPos}, k, &d) && d >= 0 &&
          d < static_cast<std::int64_t>(list->size()))
        (*list)[static_cast<std::size_t>(d)] = value;
    }
    Advance(vm);
  }
  static void CrtSr(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t& nFlags) {
    vm.DoCrtSr(c, nFlags);
    Advance(vm);
  }

  // Jumps.
  static void Jmp(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) { Jump(vm, c, true); }
  // The float jumps are taken when the comparison is unordered.
  template <class Compare>
  static void JumpFloat(TVM& vm, const VMCode& c, Compare compare) {
    // A plain comparison with a NaN is false, so the unordered case needs its own test. With a NaN
    // operand, JmpFL and JmpFGe therefore both jump.
    const double a = AsFloat(vm.Slot(c.Op1)), b = AsFloat(vm.Slot(c.Op2));
    Jump(vm, c, std::isunordered(a, b) || compare(a, b));
  }
  template <class Compare>
  static void JumpInt(TVM& vm, const VMCode& c, Compare compare) {
    const std::int64_t a = vm.Slot(c.Op1), b = vm.Slot(c.Op2);
    Jump(vm, c, compare(a, b));
  }
  static void JmpFGe(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    JumpFloat(vm, c, [](double a, double b) { return a >= b; });
  }
  static void JmpFG(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    JumpFloat(vm, c, [](double a, double b) { return a > b; });
  }
  static void JmpFLE(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    JumpFloat(vm, c, [](double a, double b) { return a <= b; });
  }
  static void JmpFL(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    JumpFloat(vm, c, [](double a, double b) { return a < b; });
  }
  // All 64 bits: integers, Booleans and string references alike.
  static void JmpE(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    JumpInt(vm, c, [](std::int64_t a, std::int64_t b) { return a == b; });
  }
  static void JmpD(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    JumpInt(vm, c, [](std::int64_t a, std::int64_t b) { return a != b; });
  }
  static void JmpIL(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    JumpInt(vm, c, [](std::int64_t a, std::int64_t b) { return a < b; });
  }
  static void JmpIGe(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    JumpInt(vm, c, [](std::int64_t a, std::int64_t b) { return a >= b; });
  }
  static void JmpIG(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    JumpInt(vm, c, [](std::int64_t a, std::int64_t b) { return a > b; });
  }
  static void JmpILE(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    JumpInt(vm, c, [](std::int64_t a, std::int64_t b) { return a <= b; });
  }
  static void JmpStrE(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    const std::int64_t a = vm.Slot(c.Op1), b = vm.Slot(c.Op2);
    // The texts are compared, where JmpE on the same slots would compare the references: two
    // entries that both hold abc are equal here and different there.
    Jump(vm, c, vm.GetString(a) == vm.GetString(b));
  }
  static void JmpStrD(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    const std::int64_t a = vm.Slot(c.Op1), b = vm.Slot(c.Op2);
    Jump(vm, c, vm.GetString(a) != vm.GetString(b));
  }

  // The stack.
  static void Push(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    // Without an operand a 0 is pushed, so the stack still grows by one cell.
    vm.PushSlot(c.Op1 == c_nNoOperand ? 0 : vm.Slot(c.Op1));
    Advance(vm);
  }
  static void PushDtSr(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    // A series travels as two cells, and their order matters. For a data series the lower one is
    // -1 and the upper one the field, the same pair LayOutInputs writes for a series input.
    const std::int64_t field = vm.Slot(c.Op1);
    vm.PushSlot(-1);
    vm.PushSlot(field);
    Advance(vm);
  }
  static void PushVrSr(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    // For a variable series the lower cell is the block of the running frame instead of -1. The
    // upper one is Op1 itself, not the content of a slot.
    const std::int64_t block = vm.Slot(-1);
    vm.PushSlot(block);
    vm.PushSlot(c.Op1);
    Advance(vm);
  }
  static void PushIpSr(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    const std::int64_t first = vm.Slot(c.Op1);
    // Passes on a pair that already lies in two neighbouring slots, such as a series input. Op1 is
    // widened before the 1 is added, so the sum cannot overflow 32 bits.
    const std::int64_t second = vm.SlotAt(vm.m_nStackTop + std::int64_t{c.Op1} + 1);
    vm.PushSlot(first);
    vm.PushSlot(second);
    Advance(vm);
  }
  static void PushMRet(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    // Pushes the number of a return value, Op1 itself. CopMRet looks for it in the second cell
    // from the top, so exactly one cell, the value, must follow it.
    vm.PushSlot(c.Op1);
    Advance(vm);
  }
  static void PopN(TVM& vm, const VMCode& c, std::int64_t nCount) {
    const std::int64_t top = vm.TopSlot(1);
    // Called just for its check: a missing second cell throws before the result slot is written.
    // Of two cells the top one is stored and the lower one dropped.
    if (nCount > 1) vm.TopSlot(nCount);
    if (c.ResultOp != c_nNoOperand) vm.Slot(c.ResultOp) = top;
    vm.PopSlots(nCount);
    Advance(vm);
  }
  static void Pop(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) { PopN(vm, c, 1); }
  static void PopSerie(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) { PopN(vm, c, 2); }

  // Calls.
  static void Call(TVM& vm, const VMCode& c, std::int32_t& nCallDepth, std::uint16_t& nFlags) {
    // No Advance here: DoCall sets the pointer to the target, and DoRet later steps past the Call.
    vm.DoCall(c, nCallDepth, nFlags);
  }
  static void Ret(TVM& vm, const VMCode& c, std::int32_t& nCallDepth, std::uint16_t& nFlags) {
    vm.DoRet(c, nCallDepth, nFlags);
  }
  static void CallLib(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    // The pointer must still stand on this instruction while DoCallLib runs, which reports it as
    // the line and mixes it into the random seed. A call skipped on replay is stepped over too,
    // and its result slot keeps its old value.
    vm.DoCallLib(c);
    Advance(vm);
  }
  static void CallBgn(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t& nFlags) {
    // The position of CallBgn is the key under which InitFunctionCalls enters a call site.
    vm.MarkFunctionCalled(vm.m_nInstructionPtr);
    // Both marks start at the present stack size, and DoCall moves the end mark to the size it
    // finds. With 20 slots here and two arguments pushed, the marks are 20 and 22 and enclose the
    // arguments.
    vm.m_nFunctionCallStackStart = vm.m_nFunctionCallStackEnd = static_cast<std::int64_t>(vm.m_arControlStack.size());
    if (c.Op1 != c_nNoOperand) vm.m_nCodeVersion = static_cast<std::int32_t>(vm.Slot(c.Op1));
    // The number of the return value the caller wants, the first if no operand says otherwise.
    // CopMRet compares each pushed number with it.
    const std::int32_t n = c.Op2 == c_nNoOperand ? 1 : static_cast<std::int32_t>(vm.Slot(c.Op2));
    if (static_cast<std::int64_t>(vm.m_arCtrlFunctions.size()) >= c_nMaxStackSlots)
      throw ELanguageVMError("Too many open function calls");
    if (n >= 1 && n <= 99) {
      vm.m_arCtrlFunctions.push_back(n);
    } else {
      // An entry is pushed even for a bad number, so that CallEnd has one to remove. No number
      // from 1 to 99 equals the 0.
      vm.m_arCtrlFunctions.push_back(0);
      nFlags |= vmflags::c_nInvalidIndex;
      vm.m_strErrorMessage = Format(LanguageVMTexts()->SerieInvalidIndexFunctionCall, n, 1, 99);
    }
    Advance(vm);
  }
  static void CallEnd(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    if (c.Op1 != c_nNoOperand) vm.m_nCodeVersion = static_cast<std::int32_t>(vm.Slot(c.Op1));
    if (!vm.m_arCtrlFunctions.empty()) vm.m_arCtrlFunctions.pop_back();
    Advance(vm);
  }
  static void CopMRet(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t& nFlags) {
    // Looks at the pair of number and value without popping it. If the caller asked for 2, the
    // pair numbered 1 leaves the result alone and the pair numbered 2 stores its value. A number
    // that is merely not the wanted one is no error; one outside 1 to 99 is, unless it matched.
    const std::int64_t k = vm.TopSlot(2);
    const std::int64_t value = vm.TopSlot(1);
    if (!vm.m_arCtrlFunctions.empty() && vm.m_arCtrlFunctions.back() == k) {
      vm.Slot(c.ResultOp) = value;
    } else if (k <= 0 || k > 99) {
      nFlags |= vmflags::c_nInvalidIndex;
      vm.m_strErrorMessage = Format(LanguageVMTexts()->SerieInvalidIndexFunctionCall, k, 1, 99);
    }
    Advance(vm);
  }

  // Strings.
  static void CopStr(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    vm.DoCopStr(c);
    Advance(vm);
  }
  static void FtoStr(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    vm.DoFtoStr(c);
    Advance(vm);
  }
  static void ItoStr(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    const std::int64_t value = vm.Slot(c.Op1);
    // The result slot is looked up first, so a bad one faults before a string is added.
    std::int64_t& result = vm.Slot(c.ResultOp);
    result = vm.AddVarString(std::to_string(value));
    Advance(vm);
  }
  static void AddStr(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    vm.DoAddStr(c);
    Advance(vm);
  }

  // Assets and indicators.
  static void CrtAsset(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t& nFlags) {
    vm.DoCrtAsset(c, nFlags);
    Advance(vm);
  }
  static void CrtAssetCustom(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t& nFlags) {
    vm.DoCrtAssetCustom(c, nFlags);
    Advance(vm);
  }
  static void SetAsset(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t& nFlags) {
    vm.DoSetAsset(c, nFlags);
    Advance(vm);
  }
  static void CrtInd(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    vm.DoCrtInd(c);
    Advance(vm);
  }
  static void CrtIndCustom(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    vm.DoCrtIndCustom(c);
    Advance(vm);
  }
  static void CopFrInd(TVM& vm, const VMCode& c, std::int32_t&, std::uint16_t&) {
    vm.DoCopFrInd(c);
    Advance(vm);
  }
};

namespace {

using H = TVMHandlers;

// Indexed by the instruction code; Nop has no handler.
constexpr std::array<H::THandler, c_nInstructionCount> c_arHandlers = {
    nullptr,         &H::AddI,      &H::SubI,      &H::MulI,     &H::DivI,
    &H::AddF,        &H::SubF,      &H::MulF,      &H::DivF,     &H::CopOp,
    &H::CopCt,       &H::ItoF,      &H::CopFromAr, &H::CopToAr,  &H::CopFrDtSr,
    &H::CopFrIpSr,   &H::CopFrVrSr, &H::CopToVrSr, &H::Jmp,      &H::JmpFGe,
    &H::JmpFG,       &H::JmpE,      &H::JmpFLE,    &H::JmpFL,    &H::JmpD,
    &H::Call,        &H::CallLib,   &H::Push,      &H::PushDtSr, &H::PushVrSr,
    &H::PushIpSr,    &H::Pop,       &H::PopSerie,  &H::Ret,      &H::CrtSr,
    &H::JmpIL,       &H::JmpIGe,    &H::JmpIG,     &H::JmpILE,   &H::CallBgn,
    &H::CallEnd,     &H::CopFrInd,  &H::CrtInd,    &H::CopStr,   &H::FtoStr,
    &H::ItoStr,      &H::AddStr,    &H::CrtAsset,  &H::SetAsset, &H::PushMRet,
    &H::CopMRet,     &H::JmpStrE,   &H::JmpStrD,   &H::FtoI,     &H::CrtAssetCustom,
    &H::CrtIndCustom};

// The array takes its length from c_nInstructionCount, and entries left out would silently be
// null, which Step treats as Nop. A changed count stops the build here. The order is not checked:
// a new handler must stand at the position of its code.
static_assert(c_arHandlers.size() == 56);

}  // namespace

// Runs one instruction. A null entry or a code beyond the table just moves the pointer on.
// m_nCallDepth is set before the handler, so during a Call it still holds the caller's depth.
// Handlers add to nFlags and do not clear it, so the caller must start each step with fresh flags.
void TCustomLanguageVirtualMachine::Step(const VMCode& Code, std::int32_t& nCallDepth, std::uint16_t& nFlags) {
  const auto index = static_cast<std::size_t>(Code.Instruction);
  const H::THandler handler = index < c_arHandlers.size() ? c_arHandlers[index] : nullptr;
  m_nCallDepth = nCallDepth;
  if (handler)
    handler(*this, Code, nCallDepth, nFlags);
  else
    ++m_nInstructionPtr;
}

}  // namespace velmar
