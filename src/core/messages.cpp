#include "core/messages.h"

namespace velmar {

std::string GetWindowMessageName(TMessageID id) {
  switch (id) {
#define VELMAR_MESSAGE_AS(name, number, text) \
  case name:                                  \
    return text;
#define VELMAR_MESSAGE(name, number) VELMAR_MESSAGE_AS(name, number, #name)
#include "core/message_table.inc"
#undef VELMAR_MESSAGE
#undef VELMAR_MESSAGE_AS
    default: return std::to_string(id);
  }
}

}  // namespace velmar
