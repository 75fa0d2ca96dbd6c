// The display form of chat texts: markers, markdown and bare links, mentions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "chat/oskin_utils.h"

namespace velmar {
namespace {

using enum TInvalidURLReason;
using enum TMarkupType;

// Exercises the path from a typed chat text to what is shown. Parse gathers the outputs of
// ParseMessageText into one value: the display text, the spans, the links and the reasons why
// words were not taken as links. Positions in spans and links refer to the display text and
// include both ends. The remaining tests call the steps around it directly: classifying one word,
// putting full names into mentions and removing mention syntax that is left over.
struct TParsed {
  std::string strDisplay;
  std::vector<TMarkupInfo> markup;
  std::vector<TMessageURL> urls;
  TInvalidURLReasons reasons;
};

// Starts with empty outputs on each call, so results of one text cannot leak into the next.
TParsed Parse(const std::string& text) {
  TParsed parsed;
  TOskinUtils::ParseMessageText(text, parsed.markup, parsed.urls, parsed.strDisplay, parsed.reasons);
  return parsed;
}

// The set has one bit for each reason, at the position of the enumerator's value. One text can
// collect several reasons from different words.
bool Has(const TInvalidURLReasons& reasons, TInvalidURLReason reason) {
  return reasons.test(static_cast<std::size_t>(reason));
}

// Removed markers shift what follows: in "*bold* and ~gone~" the "g" is typed at 12, but three
// markers before it disappear, so its span starts at 9 and ends at 12.
TEST(ChatText, MarkersBecomeSpansOverExactlyTheirCharacters) {
  const struct {
    std::string strText;
    std::string strDisplay;
    std::vector<TMarkupInfo> markup;
  } cases[] = {
      {"a *b* c", "a b c", {{2, 2, mtStar, 0}}},
      {"x _ab_ y", "x ab y", {{2, 3, mtUnderscore, 0}}},
      {"*bold* and ~gone~", "bold and gone", {{0, 3, mtStar, 0}, {9, 12, mtTilde, 0}}},
      {"`a*b*c`", "a*b*c", {{0, 4, mtBacktick, 0}}},  // inside a backtick span the stars are literal
      {"\\*x", "*x", {}},                             // an escaped star, without its backslash
      {"a * b", "a * b", {}},                         // no partner
  };
  for (const auto& c : cases) {
    const auto parsed = Parse(c.strText);
    EXPECT_EQ(parsed.strDisplay, c.strDisplay) << c.strText;
    EXPECT_EQ(parsed.markup, c.markup) << c.strText;
  }
}

TEST(ChatText, AMarkdownLinkWithAnAllowedSchemeShowsItsTitle) {
  const auto parsed = Parse("[site](https://x.com)");
  EXPECT_EQ(parsed.strDisplay, "site");
  ASSERT_EQ(parsed.urls.size(), 1U);
  EXPECT_EQ(parsed.urls[0].nStartPosition, 0U);
  EXPECT_EQ(parsed.urls[0].nEndPosition, 3U);
  EXPECT_EQ(parsed.urls[0].strURL, "https://x.com");
  EXPECT_TRUE(parsed.urls[0].bIsHyperlink);
  EXPECT_EQ(parsed.urls[0].ulLocation, TUrlLocation::ulBody);

  const auto inside = Parse("see [the site](https://x.com/a) now");
  EXPECT_EQ(inside.strDisplay, "see the site now");
  ASSERT_EQ(inside.urls.size(), 1U);
  // "see " takes 0 to 3 and the eight characters of the title 4 to 11; the brackets and the
  // address count for nothing.
  EXPECT_EQ(inside.urls[0].nStartPosition, 4U);
  EXPECT_EQ(inside.urls[0].nEndPosition, 11U);

  // With a scheme that is not allowed the markdown stays visible as typed, and the reason is
  // recorded instead of a link.
  const auto plain = Parse("[x](http://x.com)");
  EXPECT_EQ(plain.strDisplay, "[x](http://x.com)");
  EXPECT_TRUE(plain.urls.empty());
  EXPECT_TRUE(Has(plain.reasons, iurSchemeNotAllowed));
}

TEST(ChatText, BareWordsAreLinksWhenTheirLastLabelIsATopLevelDomain) {
  const auto web = Parse("see site.com now");
  ASSERT_EQ(web.urls.size(), 1U);
  EXPECT_EQ(web.urls[0].nStartPosition, 4U);
  EXPECT_EQ(web.urls[0].nEndPosition, 11U);
  // The address gets a scheme that the user did not type, while strDomain keeps the word as
  // written. A bare mail address gets "mailto:" in the same way.
  EXPECT_EQ(web.urls[0].strURL, "https://site.com");
  EXPECT_EQ(web.urls[0].strDomain, "site.com");
  EXPECT_FALSE(web.urls[0].bIsHyperlink);
  EXPECT_TRUE(Has(web.reasons, iurNotURL));  // "see" and "now"

  const auto mail = Parse("ana@site.com.br");
  ASSERT_EQ(mail.urls.size(), 1U);
  EXPECT_EQ(mail.urls[0].strURL, "mailto:ana@site.com.br");
  EXPECT_EQ(mail.urls[0].strDomain, "ana@site.com.br");
  EXPECT_EQ(mail.urls[0].strScheme, "mailto");

  const auto unknown = Parse("site.zzzq");
  EXPECT_TRUE(unknown.urls.empty());
  EXPECT_TRUE(Has(unknown.reasons, iurNotURL));
  // The table also holds labels outside ASCII, compared as UTF-8 text.
  EXPECT_TRUE(TOskinUtils::IsTopLevelDomain("한국"));
  EXPECT_FALSE(TOskinUtils::IsTopLevelDomain("zzzq"));
}

TEST(ChatText, AWordIsClassifiedByItsSchemeAndHost) {
  const struct {
    std::string strWord;
    TInvalidURLReason result;
  } cases[] = {
      {"https://x.com/a", iurValid},
      {"mention:user:5", iurValid},
      {"file:///etc", iurForbidden},
      {"https://localhost:8080/x", iurLocalAddress},
      {"https://192.168.0.1/", iurLocalAddress},
      {"https://user@10.0.0.2:99", iurLocalAddress},
      {"http://x.com", iurSchemeNotAllowed},
      {"mention:user", iurSchemeNotAllowed},  // no id
      {"1http://x.com", iurBadScheme},
      {":x", iurBadScheme},
      {"https:", iurEmpty},
      {"word", iurNotURL},
  };
  for (const auto& c : cases) {
    std::string scheme, domain, url;
    EXPECT_EQ(TOskinUtils::ClassifyURL(c.strWord, scheme, domain, url), c.result) << c.strWord;
  }
  // The reason found for a single word must also reach the set that the whole text returns.
  EXPECT_TRUE(Has(Parse("open file:///etc").reasons, iurForbidden));
  EXPECT_TRUE(Has(Parse("at https://localhost/").reasons, iurLocalAddress));
}

TEST(ChatText, ParenthesesAroundAnAddressStayOutsideItsLinkAndItsOwnStayIn) {
  const auto parsed = Parse("(https://x.com/a_(b))");
  EXPECT_EQ(parsed.strDisplay, "(https://x.com/a_(b))");  // the underscore lies in the link
  ASSERT_EQ(parsed.urls.size(), 1U);
  // The opening parenthesis is at 0 and the address takes the 19 characters from 1 to 19. "(b)" is
  // balanced within the address and stays; the last parenthesis, at 20, has its partner outside.
  EXPECT_EQ(parsed.urls[0].nStartPosition, 1U);
  EXPECT_EQ(parsed.urls[0].nEndPosition, 19U);
  EXPECT_EQ(parsed.urls[0].strURL, "https://x.com/a_(b)");

  const auto starred = Parse("go https://x.com/*a* ok");
  EXPECT_EQ(starred.strDisplay, "go https://x.com/*a* ok");
  EXPECT_TRUE(starred.markup.empty());
}

TEST(ChatText, MentionsTakeFullNamesAndLeftoverMentionSyntaxGoes) {
  const TMentionDictionary names = {{5, "Ana Lima"}};
  // User 5 is in the dictionary, so the title between the brackets is replaced and the target
  // stays. The second link uses another scheme and an id that the dictionary lacks, and is left
  // alone.
  std::string text = "hi [Ana](mention:user:5) and [Bo](velmar:user:6)";
  TOskinUtils::AddFullNameToMention(text, &names);
  EXPECT_EQ(text, "hi [Ana Lima](mention:user:5) and [Bo](velmar:user:6)");
  TOskinUtils::AddFullNameToMention(text, nullptr);
  EXPECT_EQ(text, "hi [Ana Lima](mention:user:5) and [Bo](velmar:user:6)");

  // A bare mention is parsed as a link. RemoveMentionSyntax takes its text and its link out
  // together, so no link is left pointing at removed characters; the spaces on both sides stay,
  // hence two in a row.
  auto parsed = Parse("a mention:user:5 b");
  ASSERT_EQ(parsed.urls.size(), 1U);
  TOskinUtils::RemoveMentionSyntax(parsed.strDisplay, parsed.markup, parsed.urls);
  EXPECT_EQ(parsed.strDisplay, "a  b");
  EXPECT_TRUE(parsed.urls.empty());
}

}  // namespace
}  // namespace velmar
