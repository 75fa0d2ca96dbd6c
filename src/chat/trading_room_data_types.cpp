#include "chat/trading_room_data_types.h"

#include <array>
#include <string_view>

#include "core/enum_names.h"

namespace velmar {

std::string ChannelMessageTypeToString(TChannelMessageType value) { return EnumName(value); }

std::string ChannelRequestTypeToString(TChannelRequestType value) { return EnumName(value); }

std::string ReactionTypeToString(TReactionType value) { return EnumName(value); }

std::string DownloadTypeToString(TDownloadType value) { return EnumName(value); }

std::string ChatRequestResultToString(TChatRequestResult value) {
  static constexpr std::array<std::string_view, 4> c_arTexts = {"Success", "Fail", "InvalidChannel", "Banned"};
  const std::size_t index = static_cast<std::uint8_t>(value);
  return index < c_arTexts.size() ? std::string(c_arTexts[index]) : std::to_string(index);
}

}  // namespace velmar
