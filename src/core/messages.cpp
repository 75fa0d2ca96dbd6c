/*
 * Turns a message number into its name through a switch generated from the message table, falling
 * back to the decimal number.
 */
#include "core/messages.h"

#include "core/message_names.h"

namespace velmar {

std::string_view WindowMessageName(TMessageID id) {
  switch (id) {
#define VELMAR_MESSAGE_AS(name, number, text) \
  case name:                                  \
    return text;
// A plain entry's text is its constant's own spelling.
#define VELMAR_MESSAGE(name, number) VELMAR_MESSAGE_AS(name, number, #name)
#include "core/message_table.inc"
#undef VELMAR_MESSAGE
#undef VELMAR_MESSAGE_AS
    default: return {};
  }
}

std::string GetWindowMessageName(TMessageID id) {
  const std::string_view name = WindowMessageName(id);
  return name.empty() ? std::to_string(id) : std::string(name);
}

}  // namespace velmar
