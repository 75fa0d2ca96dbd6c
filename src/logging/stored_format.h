// A format text as the structured log stores it: every specifier reduced to "%s" and kept apart. A plain value.
#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logging/structured_log.h"
#include "platform/exceptions.h"

namespace velmar {

// The last texts made, each under the key of what it was made from (a Key has ==, and `Hash()`, a word of the parts of
// it that tell most keys apart). A key's hash puts it in one of `Sets` pairs of places, so that a look at a key
// compares two keys, not all of them; the older of the pair makes room for a new text. A text is valid until another is
// made.
template <class Key, std::size_t Sets>
class TRecentTexts {
  static_assert(Sets > 0 && (Sets & (Sets - 1)) == 0);

 public:
  // The text kept under `key`, or the one that `make` writes into an emptied string and that is then kept under it.
  template <class Make>
  std::string_view Find(const Key& key, Make&& make) {
    constexpr int c_nSetBits = std::countr_zero(Sets);
    TSet& set = m_arSets[(key.Hash() * 0x9E37'79B9'7F4A'7C15) >> (64 - c_nSetBits)];
    for (const TEntry& entry : set.arEntries) {
      if (entry.bMade && entry.key == key) return entry.strText;
    }
    TEntry& entry = set.arEntries[set.nOlder];
    entry.bMade = false;  // until its text is made
    entry.strText.clear();
    make(entry.strText);
    entry.key = key;
    entry.bMade = true;
    set.nOlder ^= 1;
    return entry.strText;
  }

 private:
  struct TEntry {
    Key key{};
    bool bMade = false;
    std::string strText;
  };
  struct TSet {
    std::array<TEntry, 2> arEntries;
    std::uint8_t nOlder = 0;
  };
  std::array<TSet, Sets> m_arSets;
};

struct TFormat {
  // The specifiers that are written without the general formatter.
  enum class TPlainKind : std::uint8_t { pkNone, pkText, pkSigned, pkUnsigned, pkFixed, pkCurrency };

  struct TFormatArg {
    std::string strFmtText;     // from the "%" to the conversion character
    std::size_t nArgCount = 1;  // and one more for each "*"
    TPlainKind Plain = TPlainKind::pkNone;
  };

  // Where the texts of arguments are made, kept by a writer for their room from entry to entry.
  struct TTextRoom {
    std::string strText;
    std::string strMade;  // the text of a date, an enumeration or a record that a plain specifier takes
    // The arguments of a specifier for the general formatter, and the texts that those made by the writer are made
    // into, each where the views taken of them stay valid.
    std::vector<velmar::TFormatArg> arTaken;
    std::vector<std::string> arMade;
    // The last few texts of the plain fixed-point and currency specifiers, each with the bits of its number, its
    // form and the settings that it was written in: an order's entries show the same prices and amounts again and
    // again.
    struct TFixedKey {
      std::uint64_t nMantissa = 0;
      std::uint16_t nHigh = 0;
      bool bCurrency = false;
      const TFormatSettings* pSettings = nullptr;
      bool operator==(const TFixedKey&) const = default;
      std::uint64_t Hash() const { return nMantissa ^ nHigh; }
    };
    TRecentTexts<TFixedKey, 16> KnownFixed;
    // The same for the last few dates, each with the function that wrote it: an order's entries show its creation,
    // its last change and the server's time of its report again and again.
    struct TDateKey {
      std::uint64_t nValueBits = 0;
      TLogDateArg::TText Text = nullptr;
      const TFormatSettings* pSettings = nullptr;
      bool operator==(const TDateKey&) const = default;
      std::uint64_t Hash() const { return nValueBits; }
    };
    TRecentTexts<TDateKey, 16> KnownDates;
    // The same for the last few records kept by value, each with its bytes and the function that writes it: an
    // order's entries show its asset and the sides of its position again and again. A record's text is its function's
    // of its bytes and the settings, which never change under one address.
    struct TValueKey {
      std::array<std::uint64_t, TLogValueArg::c_nBytes / sizeof(std::uint64_t)> arWords{};
      decltype(TLogValueArg::Text) Text = nullptr;
      const TFormatSettings* pSettings = nullptr;
      bool operator==(const TValueKey&) const = default;
      std::uint64_t Hash() const { return arWords[0] ^ arWords[1] ^ arWords[2]; }
    };
    TRecentTexts<TValueKey, 16> KnownValues;
  };

  // The texts of a block's arguments, one for each specifier, in turn. Where an argument is missing or does not fit,
  // the text says so. The format, what the block views and the room must outlive it.
  class TArgumentTexts {
   public:
    TArgumentTexts(const TFormat& format, TFmtBlockView block, TTextRoom& room)
        : m_Format(format), m_Block(block), m_Room(room) {}

    std::size_t Count() const { return m_Format.arArgs.size(); }
    // The next specifier's text, valid until the next call. There must be one left.
    std::string_view Next();
    // The same text, given to `out`: a whole number under a plain specifier to `out.WriteNumber` as its sign and
    // magnitude, for `out` to write its digits where they go, and any other to `out.WriteString`.
    template <class Out>
    void WriteNext(Out& out);

   private:
    // A whole number as a plain specifier writes it: "%d" a negative one's magnitude after its sign, and both a narrow
    // number's low 32 bits, as the formatter has them.
    struct TPlainNumber {
      bool bNegative;
      std::uint64_t nMagnitude;
    };
    static TPlainNumber PlainNumber(TPlainKind plain, const velmar::TFormatArg::Integer& number) {
      const std::uint64_t bits = number.bWide ? number.nBits : static_cast<std::uint32_t>(number.nBits);
      const bool negative =
          plain == TPlainKind::pkSigned && number.bSigned && static_cast<std::int64_t>(number.nBits) < 0;
      return {negative, negative ? 0 - number.nBits : bits};
    }
    std::string_view TextFor(const TFormatArg& specifier);
    // A specifier of one plain string, whole number, fixed-point number or amount of money, as most are, is written
    // without the general formatter, with the same text; a string is not even copied.
    bool TakePlain(const TFormatArg& specifier, std::string_view& text);
    std::string_view FixedText(const TVarRecByCopy& argument, bool bCurrency);
    std::string_view DateText(const TLogDateArg& date);
    std::string_view NameText(const TLogEnumArg& name);
    std::string_view ValueText(const TLogValueArg& record);
    // Out of line, so that the plain way keeps few registers.
    [[gnu::noinline]] std::string_view FormatGeneral(const TFormatArg& specifier);

    const TFormat& m_Format;
    const TFmtBlockView m_Block;
    std::size_t m_nSpecifier = 0;
    std::size_t m_nPosition = 0;  // of the next argument
    TTextRoom& m_Room;
    std::array<char, 24> m_arDigits;
  };

  static TFormat Parse(std::string_view text);

  // One text per specifier, as TArgumentTexts gives them.
  std::vector<std::string> FormatArguments(TFmtBlockView block) const;

  std::string strFmtText;
  std::vector<TFormatArg> arArgs;
};

// In line in Next.
[[gnu::always_inline]] inline bool TFormat::TArgumentTexts::TakePlain(const TFormatArg& specifier,
                                                                      std::string_view& text) {
  using enum TPlainKind;
  if (specifier.Plain == pkNone || m_nPosition >= m_Block.arArgs.size()) return false;
  const TVarRecByCopy& argument = m_Block.arArgs[m_nPosition];
  if (specifier.Plain == pkText) {
    try {
      if (argument.IsText()) {
        text = argument.Text(m_Block.strTexts);  // the commonest, first
      } else if (TLogDateArg date; argument.DateOf(m_Block.strTexts, date)) {
        text = DateText(date);
      } else if (TLogEnumArg name; argument.EnumOf(m_Block.strTexts, name)) {
        text = NameText(name);
      } else if (TLogValueArg record; argument.ValueOf(m_Block.strTexts, record)) {
        text = ValueText(record);
      } else if (!argument.TextOf(m_Block.strTexts, m_Room.strMade, text)) {
        return false;
      }
    } catch (const std::exception&) {
      return false;  // the general way reports it
    }
  } else if (specifier.Plain == pkSigned || specifier.Plain == pkUnsigned) {
    if (!argument.IsInteger()) return false;
    const TPlainNumber number = PlainNumber(specifier.Plain, argument.IntegerValue());
    char* const start = m_arDigits.data();
    char* digits = start;
    if (number.bNegative) *digits++ = '-';
    digits = std::to_chars(digits, start + m_arDigits.size(), number.nMagnitude).ptr;
    text = {start, static_cast<std::size_t>(digits - start)};
  } else {
    if (!argument.IsExtended()) return false;
    text = FixedText(argument, specifier.Plain == pkCurrency);
  }
  ++m_nPosition;
  return true;
}

// In line where a writer takes its entry's texts, since every argument of every entry goes through it.
[[gnu::always_inline]] inline std::string_view TFormat::TArgumentTexts::TextFor(const TFormatArg& specifier) {
  if (std::string_view text; TakePlain(specifier, text)) return text;
  return FormatGeneral(specifier);
}

[[gnu::always_inline]] inline std::string_view TFormat::TArgumentTexts::Next() {
  return TextFor(CheckedAt(m_Format.arArgs, m_nSpecifier++));
}

// A whole number, the commonest argument, is written with no text between: the digits were made apart and then
// copied.
template <class Out>
[[gnu::always_inline]] inline void TFormat::TArgumentTexts::WriteNext(Out& out) {
  const TFormatArg& specifier = CheckedAt(m_Format.arArgs, m_nSpecifier++);
  if ((specifier.Plain == TPlainKind::pkSigned || specifier.Plain == TPlainKind::pkUnsigned) &&
      m_nPosition < m_Block.arArgs.size() && m_Block.arArgs[m_nPosition].IsInteger()) {
    const TPlainNumber number = PlainNumber(specifier.Plain, m_Block.arArgs[m_nPosition++].IntegerValue());
    return out.WriteNumber(number.bNegative, number.nMagnitude);
  }
  out.WriteString(TextFor(specifier));
}

}  // namespace velmar
