// The key of an asset everywhere: ticker, exchange byte and feed. A plain value, used on every thread.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/enum_names.h"
#include "model/market/exchange_sets.h"

namespace velmar {

VELMAR_ENUM(TFeedType, std::uint8_t, ftDefault = 0, ftReplay = 1, ftBTC = 2, ftUnknown = 255);

// The number for a feed that has no name.
std::string FeedTypeToStr(TFeedType feed);

// An exchange byte as it appears in names: its character when that is safe in a file name, else its number.
std::string BolsaToStr(std::uint8_t nBolsa);
// The inverse. A single digit is that character, not that number; an empty or unreadable text gives '0'.
std::uint8_t StrToBolsa(std::string_view text);

constexpr std::uint8_t BolsaToRoutingBolsa(std::uint8_t nBolsa) {
  return RoutingRBolsas.Contains(nBolsa) ? 'R' : nBolsa;
}

// What follows the ticker in the name of an asset that uses its exchange: "_", the exchange as BolsaToStr writes it,
// "_" and the feed's number. `tail` holds c_nMaxNameTail bytes; gives how many it wrote.
inline constexpr std::size_t c_nMaxNameTail = 8;
std::size_t PutNameTail(char* tail, std::uint8_t nBolsa, TFeedType feed);

struct TAssetIdentifier {
  std::string strTicker;    // case-sensitive, as the exchange spells it
  std::uint8_t nBolsa = 0;  // 0: no exchange given
  TFeedType ftFeed = TFeedType::ftDefault;

  // The cleared identifier. Its exchange is a blank, so it differs from a default-constructed one.
  static TAssetIdentifier Clear() { return {"", ' '}; }
  static TAssetIdentifier DefaultIndex() { return {"IBOV", 'B'}; }

  // Reads a stored name, through a process-wide cache. A text without '_' is DefaultIndex, the empty text Clear.
  static TAssetIdentifier FromString(std::string_view text);
  // The uncached parse, which takes a text without '_' as a bare ticker. Only the feeds 0 and 255 survive the text
  // form, and the exchanges 'T' and 'W' read as '+' and 'O': stored names rely on both.
  static TAssetIdentifier FromString2(std::string_view text);
  static TAssetIdentifier FromFileName(std::string_view fileName);

  // PETR4_B_0, or the ticker alone without an exchange or a feed. A ticker beyond 300 characters is cut to 290.
  std::string ToString() const;
  std::string ToNiceName() const;
  // ToString with the characters that are unsafe in a file name written as $XX.
  std::string ToFileName() const;

  std::uint8_t RoutingBolsa() const { return BolsaToRoutingBolsa(nBolsa); }

  bool IsClear() const { return strTicker.empty(); }
  bool UsesExchange() const { return nBolsa != 0 && ftFeed != TFeedType::ftUnknown; }
  bool IsCripto() const { return CriptoBolsas.Contains(nBolsa); }
  bool IsMarlow() const { return MarlowBolsas.Contains(nBolsa); }
  bool IsInternational() const { return IsCripto() || IsMarlow(); }
  bool IsInternationalReplay() const { return InternationalReplayBolsas.Contains(nBolsa); }
  // Its dates are converted between exchange time and local time.
  bool IsForeignMarket() const { return IsInternational() || IsInternationalReplay(); }
  bool HasNewInfoData() const { return IsCripto() || NewInfoDataBolsas.Contains(nBolsa); }
  bool IsCriptoContract() const;
  bool IsPair() const;

  // Splits LEFT/RIGHT at the first '/'. True when neither side is empty; a left side is handed out even when not.
  bool TryGetPair(std::string& a_strLeft, std::string& a_strRight) const;

  // The portable hash, the same in every run. Hash tables use the cheaper std::hash below.
  std::int32_t GetHashCode() const;

  friend bool operator==(const TAssetIdentifier& a, const TAssetIdentifier& b) {
    return a.nBolsa == b.nBolsa && a.ftFeed == b.ftFeed && SameTicker(a.strTicker, b.strTicker);
  }
  // Field order, for ordered containers. Lists that users see are sorted with TAssetIdentifierComparer.
  friend auto operator<=>(const TAssetIdentifier&, const TAssetIdentifier&) = default;

  // Whether two tickers are the same text. Tickers are short, and nearly every look-up of an asset compares two: up to
  // 16 characters are compared in two words that may overlap, without a call.
  static bool SameTicker(std::string_view a, std::string_view b) {
    const std::size_t size = a.size();
    if (size != b.size()) return false;
    const char* const x = a.data();
    const char* const y = b.data();
    if (size >= 8) {
      if (size > 16) return std::memcmp(x, y, size) == 0;
      return Word<std::uint64_t>(x) == Word<std::uint64_t>(y) &&
             Word<std::uint64_t>(x + size - 8) == Word<std::uint64_t>(y + size - 8);
    }
    if (size >= 4) {
      return Word<std::uint32_t>(x) == Word<std::uint32_t>(y) &&
             Word<std::uint32_t>(x + size - 4) == Word<std::uint32_t>(y + size - 4);
    }
    // The first, middle and last of up to 3 characters are all of them.
    return size == 0 || (x[0] == y[0] && x[size / 2] == y[size / 2] && x[size - 1] == y[size - 1]);
  }

  // std::hash of a ticker, the same value, which keeps the hash tables of assets in the order that they are walked in.
  // An order looks its asset up about nine times, and the library's call costs more than a short ticker's work: up
  // to 16 characters are read as words that may overlap and mixed in line; longer tickers go to the library.
  static std::size_t TickerHash(std::string_view ticker) {
    const std::size_t size = ticker.size();
    if constexpr (std::endian::native != std::endian::little || sizeof(std::size_t) != sizeof(std::uint64_t)) {
      return std::hash<std::string_view>{}(ticker);
    }
    if (size > 16) return std::hash<std::string_view>{}(ticker);
    constexpr std::uint64_t factor = 0xC6A4A7935BD1E995U;
    const auto spread = [](std::uint64_t value) { return value ^ (value >> 47); };
    const char* const text = ticker.data();
    std::uint64_t hash = 0xC70F6907U ^ (size * factor);
    // Whole words of eight, then the rest as one number whose first character is its lowest byte.
    const auto mixWord = [&](std::uint64_t word) { hash = (hash ^ (spread(word * factor) * factor)) * factor; };
    const auto mixRest = [&](std::uint64_t rest) { hash = (hash ^ rest) * factor; };
    if (size >= 8) {
      mixWord(Word<std::uint64_t>(text));
      if (size == 16) {
        mixWord(Word<std::uint64_t>(text + 8));
      } else if (size > 8) {
        mixRest(Word<std::uint64_t>(text + size - 8) >> (8 * (16 - size)));
      }
    } else if (size >= 4) {
      const std::uint64_t last = Word<std::uint32_t>(text + size - 4);
      mixRest(Word<std::uint32_t>(text) | (last << (8 * (size - 4))));
    } else if (size > 0) {
      // The first, middle and last of up to 3 characters are all of them.
      const auto at = [&](std::size_t index) {
        return std::uint64_t{static_cast<unsigned char>(text[index])} << (8 * index);
      };
      mixRest(at(0) | at(size / 2) | at(size - 1));
    }
    return spread(spread(hash) * factor);
  }

 private:
  template <class T>
  static T Word(const char* from) {
    T word;
    std::memcpy(&word, from, sizeof word);
    return word;
  }
};

// One leg of an asset that is held in several hedged positions. An asset alone converts to its leg 0.
struct TAssetHedgeIdentifier {
  TAssetIdentifier AssetID;
  std::int32_t nHedgeID = 0;

  TAssetHedgeIdentifier() = default;
  TAssetHedgeIdentifier(TAssetIdentifier a_AssetID, std::int32_t a_nHedgeID = 0)
      : AssetID(std::move(a_AssetID)), nHedgeID(a_nHedgeID) {}
  static TAssetHedgeIdentifier FromAssetID(const TAssetIdentifier& a_AssetID) { return {a_AssetID}; }

  std::int32_t GetHashCode() const;

  friend auto operator<=>(const TAssetHedgeIdentifier&, const TAssetHedgeIdentifier&) = default;
};

class TAssetIDList : public std::vector<TAssetIdentifier> {
 public:
  using vector::vector;

  // The first match at or after nStartIndex, or -1. A negative start throws.
  int IndexOf(const TAssetIdentifier& AssetID, int nStartIndex = 0) const;
  bool Contains(const TAssetIdentifier& AssetID) const { return IndexOf(AssetID) >= 0; }
};

// Folds one more field into the hash of a key made of several.
constexpr std::size_t HashCombine(std::size_t seed, std::uint64_t field) {
  const std::uint64_t mixed = (seed ^ field) * 0x9E3779B97F4A7C15U;
  return mixed ^ (mixed >> 32);
}

}  // namespace velmar

template <>
struct std::hash<velmar::TAssetIdentifier> {
  std::size_t operator()(const velmar::TAssetIdentifier& asset) const noexcept {
    return velmar::HashCombine(velmar::TAssetIdentifier::TickerHash(asset.strTicker),
                               asset.nBolsa * 256 + velmar::Ord(asset.ftFeed));
  }
};

template <>
struct std::hash<velmar::TAssetHedgeIdentifier> {
  std::size_t operator()(const velmar::TAssetHedgeIdentifier& leg) const noexcept {
    return velmar::HashCombine(std::hash<velmar::TAssetIdentifier>{}(leg.AssetID), leg.nHedgeID);
  }
};
