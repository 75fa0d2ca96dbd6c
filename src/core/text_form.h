// How a text lies in a frame or file: the kind of length in front of it, and the encoding of its characters.
#pragma once

#include <cstdint>

namespace velmar {

enum class TLengthPrefix : std::uint8_t { Byte, Word, WordBE, Int32, VarInt };

enum class TTextEncoding : std::uint8_t {
  Latin1,   // Each byte is the character of that code; others are written as '?'.
  LowByte,  // Read as Latin-1; written as the low 8 bits of each UTF-16 unit.
  Ansi,     // Windows-1252.
  Utf8,
  Utf16,  // Little-endian. Its length counts units; every other length counts bytes.
};

struct TTextForm {
  TLengthPrefix prefix;
  TTextEncoding encoding;
};

// The common forms, named for their encoding and the bits of their length.
inline constexpr TTextForm Str8{TLengthPrefix::Byte, TTextEncoding::Latin1};
inline constexpr TTextForm Str16{TLengthPrefix::Word, TTextEncoding::Latin1};
inline constexpr TTextForm Str16BE{TLengthPrefix::WordBE, TTextEncoding::Latin1};
inline constexpr TTextForm StrVar{TLengthPrefix::VarInt, TTextEncoding::Latin1};
inline constexpr TTextForm LowByteStr8{TLengthPrefix::Byte, TTextEncoding::LowByte};
inline constexpr TTextForm LowByteStr16{TLengthPrefix::Word, TTextEncoding::LowByte};
inline constexpr TTextForm AnsiStr8{TLengthPrefix::Byte, TTextEncoding::Ansi};
inline constexpr TTextForm AnsiStr16{TLengthPrefix::Word, TTextEncoding::Ansi};
inline constexpr TTextForm AnsiStr16BE{TLengthPrefix::WordBE, TTextEncoding::Ansi};
inline constexpr TTextForm AnsiStr32{TLengthPrefix::Int32, TTextEncoding::Ansi};
inline constexpr TTextForm Utf8Str16{TLengthPrefix::Word, TTextEncoding::Utf8};
inline constexpr TTextForm Utf8Str32{TLengthPrefix::Int32, TTextEncoding::Utf8};
inline constexpr TTextForm WideStr32{TLengthPrefix::Int32, TTextEncoding::Utf16};

}  // namespace velmar
