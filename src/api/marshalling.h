// Conversions between the records and texts of the public header and the library's own. Any thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "model/market/asset_identifier.h"
#include "model/routing/host_asset_identifier.h"
#include "platform/date_time.h"
#include "platform/encodings.h"
#include "velmar/velmar.h"

namespace velmar {

// Whether a host's text is empty once trimmed, as its UTF-8 form would be: null, or nothing but units up to the
// space, without converting it.
bool IsBlankText(const char16_t* text);

// For the first-generation exports: both texts are upper-cased, and neither is trimmed.
TAssetIdentifier TextsToAssetIdentifier(const char16_t* ticker, const char16_t* exchange);
// For the second: the ticker is trimmed and upper-cased, the exchange taken as it is, and the feed ignored.
TAssetIdentifier ConnectorAssetIdentifierToAssetIdentifier(const TConnectorAssetIdentifier& asset);
// A ticker is cut to 49 characters.
TAssetIdentifierIn AssetIdentifierToAssetIdentifierIn(const TAssetIdentifier& asset);

// Whether `text` is ASCII, with its bytes widened into `units`, as many as it has, when it is; else what was written
// is to be thrown away.
bool WidenAscii(std::string_view text, char16_t* units);

// Utf8ToUtf16 of a text for one call, held in room of its own when its units and their NUL fit there, as those of
// most client order ids and messages do, and on the heap when not. Each Assign replaces the text. It points into
// itself, so it is neither copied nor moved.
template <std::size_t Room>
class TRoomedWideText {
 public:
  TRoomedWideText() = default;
  explicit TRoomedWideText(std::string_view text) { Assign(text); }
  TRoomedWideText(const TRoomedWideText&) = delete;
  TRoomedWideText& operator=(const TRoomedWideText&) = delete;

  void Assign(std::string_view text) {
    if (text.size() < Room && WidenAscii(text, m_Room.data())) {
      m_Room[text.size()] = 0;
      m_pText = m_Room.data();
      m_nLength = text.size();
      return;
    }
    m_strHeap = Utf8ToUtf16(text);
    m_pText = m_strHeap.c_str();
    m_nLength = m_strHeap.size();
  }
  const char16_t* c_str() const { return m_pText; }
  std::u16string_view View() const { return {m_pText, m_nLength}; }

 private:
  std::array<char16_t, Room> m_Room;  // written before it is read
  std::u16string m_strHeap;
  const char16_t* m_pText = u"";
  std::size_t m_nLength = 0;
};

std::string FormatConnectorDateTime(TDateTime value);
// The same in UTF-16, as the callbacks take it.
std::u16string FormatConnectorDateTimeUtf16(TDateTime value);

// That text held in place, so that keeping it allocates nothing.
class TConnectorDateText {
 public:
  const char16_t* c_str() const { return m_Text.data(); }
  std::u16string_view View() const { return {m_Text.data(), m_nLength}; }

 private:
  friend TConnectorDateText ConnectorDateText(TDateTime value);
  // The longest text, that of a year of ten digits, has 29 characters; then comes the NUL.
  std::array<char16_t, 32> m_Text{};
  std::uint8_t m_nLength = 0;
};

// FormatConnectorDateTimeUtf16's text. The calling thread keeps the day's part of the last text that it made, by day
// and separator: the dates of the callbacks of an order, and of a session's orders, mostly fall on one day.
TConnectorDateText ConnectorDateText(TDateTime value);
TSystemTime DateTimeToSystemTime(TDateTime value);
// All fields zero is the date-time 0; none when the fields name no date and time.
std::optional<TDateTime> SystemTimeToDateTime(const TSystemTime& value);

// Neither writes a NUL: hosts size their buffers on that. The first fills an array of capacity + 1 characters as far
// as the text goes; the second overwrites the characters that the host has put in front of the buffer's NUL.
void StrToWideArray(std::string_view text, char16_t* buffer, std::int32_t capacity);
void CopyOverPresetText(std::string_view text, char16_t* buffer);

// One element of an account array: the element is read, filled and written back; the ids go inline.
void FillTradingAccountOut(TConnectorTradingAccountOut& element, std::int32_t nBrokerID, std::string_view accountID,
                           std::string_view subAccountID);

// The first-generation callbacks take quantities as 32-bit integers: a wider value is given as the nearest end of that
// range, never as its low half, which could read as a small or negative quantity.
constexpr std::int32_t SaturatedInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

constexpr void IncludeFlagIf(std::uint32_t& flags, std::uint32_t flag, bool condition) {
  if (condition) flags |= flag;
}

// Whether a history request may start then: no earlier than the day that was 720 hours ago on the server's clock.
bool IsWithinHistoryLimit(TDateTime start);

// Version 0 of the send-order record has codes of its own.
constexpr bool IsVersion0OrderSide(std::uint8_t side) { return side <= 1; }
constexpr bool IsVersion0OrderType(std::uint8_t type) { return type <= 2; }

}  // namespace velmar
