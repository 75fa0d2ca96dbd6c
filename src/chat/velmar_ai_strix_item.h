// One piece of an assistant answer in Strix mode: explanatory text shown with the chat markup, or Strix code that is
// compiled on demand through the compiler port. The decoder makes items as the answer arrives; whoever shows them
// builds them on its own thread, and the receiver of the inference response frees them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chat/oskin_utils.h"
#include "model/ports/velmar_ai_strix_compiler.h"

namespace velmar {

inline constexpr std::uint32_t c_clVelmarAINoColor = 0x1FFFFFFF;

class TVelmarAIStrixItem {
 public:
  static constexpr std::uint8_t c_nTextItem = 0;
  static constexpr std::uint8_t c_nNoType = 255;

  explicit TVelmarAIStrixItem(std::string a_strSessionID) : m_strSessionID(std::move(a_strSessionID)) {}

  // Fills the display fields from the raw text: text items with their markup, code items compiled when
  // a_bParseCode holds (the adapter kept only with a_bKeepAdapter), or else shown as they are and left pending.
  // False for an item type that is neither text nor code.
  bool Build(bool a_bKeepAdapter, bool a_bParseCode);

  const std::string& SessionID() const { return m_strSessionID; }
  std::uint8_t ItemType() const { return m_ItemType; }
  void SetItemType(std::uint8_t type) { m_ItemType = type; }
  // Code marks its line breaks with the two characters backslash and n.
  const std::string& RawText() const { return m_RawText; }
  void SetRawText(std::string text) { m_RawText = std::move(text); }
  void AppendRawText(std::string_view text) { m_RawText += text; }
  const std::string& Text() const { return m_strText; }

  // Each of these first compiles code that is pending, and keeps its adapter.
  const std::vector<TMarkupInfo>& Markup();
  std::uint32_t Color();
  std::uint32_t FontColor();
  // Null for text, for code not compiled, and without a compiler.
  IVelmarAIStrixAdapter* Adapter();

 private:
  void BuildPending();
  void BuildText();
  void BuildCode(bool a_bKeepAdapter);
  void ShowCodeUncompiled();

  std::string m_strSessionID;
  std::uint8_t m_ItemType = c_nNoType;
  std::string m_RawText;
  std::string m_strText;
  std::vector<TMarkupInfo> m_Markup;
  std::uint32_t m_Color = c_clVelmarAINoColor;
  std::uint32_t m_FontColor = c_clVelmarAINoColor;
  std::unique_ptr<IVelmarAIStrixAdapter> m_Adapter;
  bool m_bCodePending = false;
};

// The two characters backslash and n become CR LF.
std::string VelmarAICodeLineBreaks(std::string_view text);

}  // namespace velmar
