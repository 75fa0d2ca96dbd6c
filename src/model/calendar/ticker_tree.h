// Finds the most specific ticker pattern of a market-hours file in one pass over the ticker. A pattern may hold the
// wildcard '*', and case is ignored. Used on its session manager's thread.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "platform/text.h"

namespace velmar {

// An Entry has strTicker, FirstDay() and SortsBefore().
template <class Entry>
class TTickerTree {
 public:
  using TEntries = std::vector<Entry>;

  void Insert(Entry entry) {
    TMarketTickerNode* node = &m_Root;
    for (const char16_t character : Utf8ToUtf16(entry.strTicker)) {
      auto& child = character == u'*' ? node->nWildCard : node->cLetter[UpperCode(character)];
      if (!child) child = std::make_unique<TMarketTickerNode>(TMarketTickerNode{.bWildCard = character == u'*'});
      node = child.get();
    }
    TEntries& entries = node->lstValues;
    const auto place = std::ranges::upper_bound(entries, entry, &Entry::SortsBefore);
    entries.insert(place, std::move(entry));
  }

  // The sorted entries of the pattern that serves the ticker on that day, or else those of "*". Null when there are
  // none, and for the tickers "" and "*"; valid until the next Insert.
  const TEntries* Find(std::string_view ticker, TDateTime day) const {
    if (ticker.empty() || ticker == "*") return nullptr;
    const TMarketTickerNode* node = Walk(Utf8ToUtf16(ticker), day);
    if (node && node->lstValues.empty()) node = node->WildCardAt(day);
    if (!node) node = m_Root.nWildCard.get();
    return node && !node->lstValues.empty() ? &node->lstValues : nullptr;
  }

 private:
  struct TMarketTickerNode {
    bool bWildCard = false;
    std::unique_ptr<TMarketTickerNode> nWildCard;
    std::map<char16_t, std::unique_ptr<TMarketTickerNode>> cLetter;
    TEntries lstValues;

    bool AppliesAt(TDateTime day) const { return lstValues.empty() || lstValues.front().FirstDay() <= day; }

    const TMarketTickerNode* WildCardAt(TDateTime day) const {
      return nWildCard && !nWildCard->lstValues.empty() && nWildCard->AppliesAt(day) ? nWildCard.get() : nullptr;
    }

    // Only '*' matches a character above 255.
    const TMarketTickerNode* Child(char16_t character) const {
      const auto found = character > 255 ? cLetter.end() : cLetter.find(UpperCode(character));
      return found != cLetter.end() ? found->second.get() : nullptr;
    }
  };

  static char16_t UpperCode(char16_t character) {
    return character < 128 ? UpCase(static_cast<char>(character)) : character;
  }

  // The node at which the ticker ends, or null at a dead end.
  const TMarketTickerNode* Walk(std::u16string_view ticker, TDateTime day) const {
    const TMarketTickerNode* node = &m_Root;
    const TMarketTickerNode* fallback = nullptr;  // the last wildcard that was passed by
    std::size_t fallbackAt = 0;
    std::size_t usedFallbackAt = ticker.npos;

    for (std::size_t i = 0; i < ticker.size();) {
      if (const TMarketTickerNode* wildCard = node->WildCardAt(day)) {
        fallback = wildCard;
        fallbackAt = i;
      }
      const TMarketTickerNode* child = node->Child(ticker[i]);
      if (child && child->AppliesAt(day)) {
        node = child;
        ++i;
      } else if (node->bWildCard) {
        ++i;
      } else if (child && i + 1 == ticker.size()) {
        return child;  // the ticker's own entries serve even before their first day
      } else if (fallback) {
        node = fallback;
        i = fallbackAt == usedFallbackAt ? i + 1 : fallbackAt;
        usedFallbackAt = fallbackAt;
      } else {
        return nullptr;
      }
    }
    return node;
  }

  TMarketTickerNode m_Root;
};

}  // namespace velmar
