/*
 * Turns the raw text of an answer piece into display text, markup and colours, choosing the path
 * by item type. Code that is not compiled at once is shown plain and marked pending; the getters
 * for markup, colours and adapter then compile it on first use. Text() does not, so until one of
 * those getters has run it returns the uncompiled form.
 */
#include "chat/velmar_ai_strix_item.h"

#include "core/globals.h"

namespace velmar {
namespace {

constexpr std::uint32_t c_clBacktickDark = 0x005C5456;
constexpr std::uint32_t c_clBacktickLight = 0x00E0CFD2;

bool IsCodeItem(std::uint8_t type) { return type == 1 || type == 2; }

}  // namespace

std::string VelmarAICodeLineBreaks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash with no n after it, or at the very end, is copied as it is. Of two backslashes
    // and an n, the first is copied and the second joins the n as the line break.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      result += "\r\n";
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

bool TVelmarAIStrixItem::Build(bool a_bKeepAdapter, bool a_bParseCode) {
  if (m_ItemType == c_nTextItem) {
    BuildText();
    return true;
  }
  if (!IsCodeItem(m_ItemType)) return false;
  if (a_bParseCode) {
    BuildCode(a_bKeepAdapter);
  } else {
    m_Adapter.reset();
    ShowCodeUncompiled();
  }
  return true;
}

void TVelmarAIStrixItem::BuildText() {
  m_Markup.clear();
  TOskinUtils::ParseMarkup(m_RawText, m_Markup, m_strText);
  const std::uint32_t background = DarkStyleActive ? c_clBacktickDark : c_clBacktickLight;
  for (auto& span : m_Markup) {
    if (span.mtType == TMarkupType::mtBacktick) span.clBgColor = background;
  }
}

void TVelmarAIStrixItem::BuildCode(bool a_bKeepAdapter) {
  m_Adapter.reset();
  auto* compiler = g_VelmarAIStrixCompiler.load();
  // Without a compiler the code can only be shown, and stays pending until one is there.
  if (!compiler) return ShowCodeUncompiled();
  m_Adapter = compiler->CreateAdapter(m_strSessionID, m_RawText);
  m_strText = m_Adapter->Code();
  m_Markup = m_Adapter->Markup();
  m_Color = m_Adapter->Color();
  m_FontColor = m_Adapter->FontColor();
  // The display fields already hold their values here. Since the item is no longer pending,
  // Adapter() later returns null rather than compiling again.
  if (!a_bKeepAdapter) m_Adapter.reset();
  m_bCodePending = false;
}

void TVelmarAIStrixItem::ShowCodeUncompiled() {
  m_strText = VelmarAICodeLineBreaks(m_RawText);
  m_Markup.clear();
  m_Color = c_clVelmarAINoColor;
  m_FontColor = c_clVelmarAINoColor;
  m_bCodePending = true;
}

void TVelmarAIStrixItem::BuildPending() {
  // Without a compiler the flag is set again, so each later getter makes a new attempt.
  if (m_bCodePending) Build(true, true);
}

const std::vector<TMarkupInfo>& TVelmarAIStrixItem::Markup() {
  BuildPending();
  return m_Markup;
}

std::uint32_t TVelmarAIStrixItem::Color() {
  BuildPending();
  return m_Color;
}

std::uint32_t TVelmarAIStrixItem::FontColor() {
  BuildPending();
  return m_FontColor;
}

IVelmarAIStrixAdapter* TVelmarAIStrixItem::Adapter() {
  BuildPending();
  return m_Adapter.get();
}

}  // namespace velmar
