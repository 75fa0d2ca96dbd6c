/*
 * Converts asset identifiers to and from their text forms: stored names, file names, log tails and
 * pairs. Writing goes through PutNameTail, which adds exchange and feed to the ticker; reading
 * splits the text at its last underscores in FromString2. FromString puts a cache in front of that
 * parse, shared by all threads under a reader-writer lock. ToFileName escapes what ToString gives,
 * and FromFileName undoes the escapes before parsing. The two directions must change together, or
 * names already stored will no longer read back.
 */
#include "model/market/asset_identifier.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "core/enum_texts.h"
#include "logging/log.h"
#include "model/market/asset_log_name.h"
#include "platform/exceptions.h"
#include "platform/hashes.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

// An exchange byte among these is written as its number, since names can become file names.
constexpr TByteSet FileNameReservedChars{'"', '*', '/', ':', '<', '>', '?', '\\', '|'};
// '$' is in the set because it starts an escape; left bare, it could be mistaken for one when read
// back.
constexpr TByteSet FileNameEscapedChars{'$', '/', '.', '[', '&', '!', ':'};
constexpr std::array<std::string_view, 3> CriptoContractRoots{"BIT", "ETR", "SOL"};

constexpr std::size_t MaxTickerLength = 300;
constexpr std::size_t CutTickerLength = 290;

constexpr bool IsPrintable(std::uint8_t code) { return code >= 32 && code <= 126; }

}  // namespace

// Exchange 'B' with feed 0 gives "_B_0". The longest case is two three-digit numbers, as in
// "_200_255", which fills the 8 bytes exactly. No terminating zero is written.
std::size_t PutNameTail(char* tail, std::uint8_t nBolsa, TFeedType feed) {
  char* at = tail;
  *at++ = '_';
  if (IsPrintable(nBolsa) && !FileNameReservedChars.Contains(nBolsa)) {
    *at++ = static_cast<char>(nBolsa);
  } else {
    at = std::to_chars(at, at + 3, nBolsa).ptr;
  }
  *at++ = '_';
  at = std::to_chars(at, at + 3, Ord(feed)).ptr;
  return static_cast<std::size_t>(at - tail);
}

namespace {

std::string LimitedTicker(const std::string& ticker) {
  // The byte size is tested first because it is cheap, and UTF-8 text never has more UTF-16 units
  // than bytes. Short tickers thus skip the counting.
  const bool tooLong = ticker.size() > MaxTickerLength && Utf16Length(ticker) > MaxTickerLength;
  return tooLong ? LeftStr(ticker, CutTickerLength) : ticker;
}

// Two exchanges were renumbered after names with their old bytes had been stored.
constexpr std::uint8_t CurrentBolsa(std::uint8_t stored) {
  if (stored == 'T') return '+';
  return stored == 'W' ? 'O' : stored;
}

// One entry for each distinct text ever parsed.
class TParseCache {
 public:
  TAssetIdentifier Get(std::string_view text) {
    {
      std::shared_lock lock(m_Lock);
      // The copy is made before the shared lock is released, so a later writer cannot disturb it.
      if (const auto found = m_dctParsed.find(text); found != m_dctParsed.end()) return found->second;
    }
    // Parsed without a lock. Two threads may parse the same new text, and the second then stores
    // an equal value over the first.
    TAssetIdentifier asset = Parse(text);
    std::unique_lock lock(m_Lock);
    m_dctParsed.insert_or_assign(std::string(text), asset);
    return asset;
  }

 private:
  // Together with std::equal_to<>, this allows a look-up by string_view without building a
  // std::string for each hit.
  struct TTextHash : std::hash<std::string_view> {
    using is_transparent = void;
  };

  static TAssetIdentifier Parse(std::string_view text) {
    if (text.empty()) return TAssetIdentifier::Clear();
    if (text.find('_') == std::string_view::npos) return TAssetIdentifier::DefaultIndex();
    return TAssetIdentifier::FromString2(text);
  }

  std::shared_mutex m_Lock;
  std::unordered_map<std::string, TAssetIdentifier, TTextHash, std::equal_to<>> m_dctParsed;
};

}  // namespace

std::string FeedTypeToStr(TFeedType feed) { return BareEnumName(feed); }

std::string BolsaToStr(std::uint8_t nBolsa) {
  // Exchange 0 gives no text here, whereas PutNameTail would write it as "0".
  if (nBolsa == 0) return {};
  if (IsPrintable(nBolsa) && !FileNameReservedChars.Contains(nBolsa)) return {static_cast<char>(nBolsa)};
  return std::to_string(nBolsa);
}

std::uint8_t StrToBolsa(std::string_view text) {
  if (Utf16Length(text) == 1) {
    // A lone character beyond ASCII is judged by the low byte of its first UTF-16 unit.
    const auto lowByte = static_cast<std::uint8_t>(Utf8ToUtf16(text).front());
    if (IsPrintable(lowByte)) return lowByte;
  }
  // Reads back the numbers that BolsaToStr writes: "58" becomes ':'. The cast keeps the low eight
  // bits.
  return static_cast<std::uint8_t>(StrToIntDef(text, '0'));
}

TAssetIdentifier TAssetIdentifier::FromString(std::string_view text) {
  // Never destroyed: our threads may still parse while a host that did not finalise is exiting.
  static TParseCache& cache = *new TParseCache;
  return cache.Get(text);
}

TAssetIdentifier TAssetIdentifier::FromString2(std::string_view text) {
  constexpr auto none = std::string_view::npos;
  const std::size_t last = text.rfind('_');
  const std::string_view tail = last == none ? text : text.substr(last + 1);
  TAssetIdentifier asset{std::string(text), 0, tail == "255" ? TFeedType::ftUnknown : TFeedType::ftDefault};
  if (last == none) return asset;

  const std::string_view head = text.substr(0, last);
  // "PETR4_B_0" splits into ticker PETR4, exchange 'B' and feed "0". Cutting from the right lets a
  // ticker hold underscores itself: "A_B_F_0" has the ticker "A_B".
  if (const std::size_t previous = head.rfind('_'); previous != none) {
    asset.strTicker = head.substr(0, previous);
    asset.nBolsa = StrToBolsa(head.substr(previous + 1));
  } else {
    // With a single underscore the tail is the exchange, as in "PETR4_B". When nothing precedes
    // it, or the exchange reads as 0, the whole text stays the ticker.
    asset.nBolsa = StrToBolsa(tail);
    if (!head.empty() && asset.nBolsa != 0) asset.strTicker = head;
  }
  asset.nBolsa = CurrentBolsa(asset.nBolsa);
  return asset;
}

TAssetIdentifier TAssetIdentifier::FromFileName(std::string_view fileName) {
  std::string text;
  for (std::size_t at = 0; at < fileName.size(); ++at) {
    const std::string_view digits = fileName.substr(at + 1, 2);
    std::uint8_t code = 0;
    // Both characters after '$' must be hexadecimal digits: "$2F" becomes '/', while an incomplete
    // or unreadable escape is kept as it stands.
    const bool escaped = fileName[at] == '$' && digits.size() == 2 &&
                         std::from_chars(digits.begin(), digits.end(), code, 16).ptr == digits.end();
    text += escaped ? static_cast<char>(code) : fileName[at];
    if (escaped) at += digits.size();
  }
  return FromString2(text);
}

std::string TAssetIdentifier::ToString() const {
  if (!UsesExchange()) return LimitedTicker(strTicker);
  // "TICKER_B_1", put together in one piece: order reports and positions name their asset in several log lines each.
  std::array<char, c_nMaxNameTail> tail;
  const std::size_t nTail = PutNameTail(tail.data(), nBolsa, ftFeed);
  // Longer tickers leave here, which bounds the copies below: at most 300 bytes and an 8-byte tail
  // fit the buffer.
  if (strTicker.size() > MaxTickerLength) return LimitedTicker(strTicker).append(tail.data(), nTail);
  std::array<char, MaxTickerLength + c_nMaxNameTail> name;
  std::memcpy(name.data(), strTicker.data(), strTicker.size());
  std::memcpy(name.data() + strTicker.size(), tail.data(), nTail);
  return std::string(name.data(), strTicker.size() + nTail);
}

// The view points into the asset or into `cut`, so both must outlive it. `cut` is written for long
// tickers alone.
std::string_view TickerShown(const TAssetIdentifier& asset, std::string& cut) {
  if (asset.strTicker.size() <= MaxTickerLength) return asset.strTicker;
  cut = LimitedTicker(asset.strTicker);
  return cut;
}

std::string TAssetNameTail::Text() const {
  // An identifier with an empty ticker is built just to apply the same rule as ToString.
  if (!TAssetIdentifier{{}, m_nBolsa, m_Feed}.UsesExchange()) return {};
  std::array<char, c_nMaxNameTail> tail;
  return std::string(tail.data(), PutNameTail(tail.data(), m_nBolsa, m_Feed));
}

void TAssetNameTail::AppendTo(fmt::memory_buffer& line) const {
  if (!TAssetIdentifier{{}, m_nBolsa, m_Feed}.UsesExchange()) return;
  std::array<char, c_nMaxNameTail> tail;
  log_detail::AppendPlainText(line, {tail.data(), PutNameTail(tail.data(), m_nBolsa, m_Feed)});
}

std::string TAssetIdentifier::ToNiceName() const { return strTicker + ' ' + BolsaToStr(nBolsa); }

std::string TAssetIdentifier::ToFileName() const {
  std::string name;
  for (const char character : ToString()) {
    // "BTC/USD_B_0" becomes "BTC$2FUSD_B_0".
    if (FileNameEscapedChars.Contains(character)) {
      name += fmt::format("${:02X}", static_cast<int>(character));
    } else {
      name += character;
    }
  }
  return name;
}

bool TAssetIdentifier::IsCriptoContract() const {
  return nBolsa == 'F' &&
         std::ranges::any_of(CriptoContractRoots, [&](std::string_view root) { return strTicker.starts_with(root); });
}

bool TAssetIdentifier::IsPair() const {
  const std::size_t slash = strTicker.find('/');
  return slash != std::string::npos && slash > 0 && slash + 1 < strTicker.size();
}

// Everything after the first slash is the right side: "A/B/C" gives "A" and "B/C". "BTC/" hands
// out "BTC" but returns false, and "/USD" empties both sides.
bool TAssetIdentifier::TryGetPair(std::string& a_strLeft, std::string& a_strRight) const {
  const std::size_t slash = strTicker.find('/');
  const bool hasLeft = slash != std::string::npos && slash > 0;
  a_strLeft = hasLeft ? strTicker.substr(0, slash) : "";
  a_strRight = hasLeft ? strTicker.substr(slash + 1) : "";
  return !a_strRight.empty();
}

// Exchange and feed take separate bytes of the seed, so they cannot overlap: 'B' with feed 0 is 66
// * 256 = 16896.
std::int32_t TAssetIdentifier::GetHashCode() const { return Lookup3Text(strTicker, nBolsa * 256 + Ord(ftFeed)); }

std::int32_t TAssetHedgeIdentifier::GetHashCode() const {
  return Lookup3(RecordBytes(nHedgeID), AssetID.GetHashCode());
}

int TAssetIDList::IndexOf(const TAssetIdentifier& AssetID, int nStartIndex) const {
  // An empty list answers before the start index is looked at, so even a negative one gives -1
  // here.
  if (empty()) return -1;
  // The signed size keeps a negative index below the bound, so that it reaches CheckedAt; against
  // an unsigned size the loop would end at once.
  for (int index = nStartIndex; index < std::ssize(*this); ++index) {
    if (CheckedAt(*this, index) == AssetID) return index;
  }
  return -1;
}

}  // namespace velmar
