// The compact binary log of protocol traffic. Any thread may call it: the caller only copies the arguments, and the
// writer thread formats them. Formats are those of Format (platform/number_text.h).
//
//   LogStructured("Order %d of %s at %.2f", {id, ticker, price});
//   LogStructured("TDecoder.ProcessOrder: " + order.ToFmtBlock());
//   LogStructured("[AccountNotFound] | BrokerID=%d", {brokerID}, {}, TLogLevel::llError);
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/enum_names.h"
#include "platform/number_text.h"

namespace velmar {

VELMAR_ENUM(TLogLevel, std::uint8_t, llTracing, llDebug, llPerf, llInfo, llWarning, llError);

using TLogTags = std::array<std::uint8_t, 3>;

// A format argument that owns its text. A kind that Format does not take is refused by the compiler.
class TVarRecByCopy {
 public:
  explicit TVarRecByCopy(const TFormatArg& arg);

  // Refers to this object's text.
  TFormatArg View() const;

 private:
  std::variant<TFormatArg, std::string> m_Value;
};

// A format text with its arguments, not yet formatted. Blocks are joined with +.
struct TFmtBlock {
  TFmtBlock() = default;
  TFmtBlock(const char* text) : strFmtText(text) {}
  TFmtBlock(std::string text) : strFmtText(std::move(text)) {}
  // A failure is reported and leaves a block that describes it.
  TFmtBlock(std::string_view format, std::initializer_list<TFormatArg> args) noexcept;

  // The text that the entry stands for.
  std::string ToString() const;

  std::string strFmtText;
  std::vector<TVarRecByCopy> arArgs;
};

TFmtBlock operator+(TFmtBlock a, const TFmtBlock& b);
// The same, taking over the texts of a block that is not kept.
TFmtBlock operator+(TFmtBlock a, TFmtBlock&& b);

// Ask before building a costly block.
bool IsStructuredLogOpen() noexcept;

// The entry is dropped while the log is closed.
void LogStructured(std::string_view format, std::initializer_list<TFormatArg> args, TLogTags tags = {},
                   TLogLevel level = TLogLevel::llInfo) noexcept;
void LogStructured(TFmtBlock block) noexcept;
void LogStructured(TFmtBlock block, TLogTags tags, TLogLevel level) noexcept;

}  // namespace velmar
