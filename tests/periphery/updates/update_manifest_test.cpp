// The manifest of download hosts and the weighted draw among them.
#include <gtest/gtest.h>

#include "core/array_utils.h"
#include "core/json_integer.h"
#include "periphery/updates/update_data_types.h"

namespace velmar::test {
namespace {

// Parses short JSON manifests and checks the fields read, the weighted draw of a provider and the
// inputs that are refused. A draw takes the chosen provider out of the config, so a test that
// needs the full list parses the text again. The random source is a callback, which lets a test
// fix the drawn number and see the range asked for. The later tests cover array deletion, relative
// paths and result texts without a manifest.
TUpdateConfig Manifest(std::string_view text) {
  const TBrivantoJsonSerializer serializer;
  return DeserializeUpdateConfig(serializer, text);
}

// Listed out of order on purpose: the draw sorts by weight.
constexpr std::string_view c_strThreeHosts = R"({"version": 1, "providers": [
    {"url": "first.test/", "weight": 0.7}, {"url": "reserve.test/", "weight": 0.0}, {"url": "second.test/", "weight": 0.3}]})";

TEST(UpdateManifest, ReadsVersionAndProviders) {
  const TUpdateConfig config = Manifest(c_strThreeHosts);
  EXPECT_EQ(config.m_nVersion, 1);
  ASSERT_EQ(config.m_lstProviders.size(), 3U);
  EXPECT_EQ(config.m_lstProviders[1].m_strUrl, "reserve.test/");
  EXPECT_DOUBLE_EQ(config.m_lstProviders[2].m_dWeight, 0.3);
  // An unknown key such as extra is passed over, and a manifest without providers is still read.
  EXPECT_EQ(Manifest(R"({"version": "2", "extra": [1]})").m_nVersion, 2) << "a numeric text is a number";
  // A url must be a text, providers an array, the root an object and a weight a number. Unlike the
  // version, a weight given as the text 0.5 is refused.
  for (const std::string_view bad : {R"({"providers": [{"url": 5}]})", R"({"providers": {}})", R"([1])",
                                     R"({"providers": [{"weight": "0.5"}]})", "not json"}) {
    EXPECT_THROW(Manifest(bad), std::exception) << bad;
  }
}

// With weights 0.0, 0.3 and 0.7, r + 1 in 1..30,000 draws the 0.3 host and 30,001..100,000 the 0.7 host.
TEST(UpdateManifest, DrawsInProportionToTheWeights) {
  const std::pair<std::int64_t, std::string_view> cases[] = {
      {1, "second.test/"}, {30'000, "second.test/"}, {30'001, "first.test/"}, {100'000, "first.test/"}};
  for (const auto& [drawn, host] : cases) {
    TUpdateConfig config = Manifest(c_strThreeHosts);
    std::int64_t asked = 0;
    const auto provider = config.ExtractRandomProvider([&](std::int64_t range) {
      asked = range;
      // The table counts from 1 and the callback from 0, so 30,000 is handed over as 29,999, the
      // last value that falls to the 0.3 host.
      return drawn - 1;
    });
    ASSERT_TRUE(provider);
    EXPECT_EQ(asked, 100'000);
    EXPECT_EQ(provider->m_strUrl, host) << drawn;
    ASSERT_EQ(config.m_lstProviders.size(), 2U);
    EXPECT_EQ(config.m_lstProviders[0].m_strUrl, "reserve.test/") << "sorted, and the drawn one taken out";
  }
}

TEST(UpdateManifest, TheLastProviderIsHandedOverAndAllZeroWeightsDrawEvenly) {
  TUpdateConfig config =
      Manifest(R"({"version": 1, "providers": [{"url": "a/", "weight": 0}, {"url": "b/", "weight": 0},
                                      {"url": "c/", "weight": 0}]})");
  std::int64_t asked = 0;
  // A constant 1 picks the second provider left: b out of a, b, c, then c out of a, c.
  const auto uniform = [&](std::int64_t range) {
    asked = range;
    return std::int64_t{1};
  };
  EXPECT_EQ(config.ExtractRandomProvider(uniform)->m_strUrl, "b/");
  // With no weights to share out, the range is the number of providers and not 100,000.
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(config.ExtractRandomProvider(uniform)->m_strUrl, "c/");
  // Throws when called, so the next two draws pass only if neither a single provider nor an empty
  // list asks for a number.
  const auto never = [](std::int64_t) -> std::int64_t { throw std::logic_error("no draw for one provider"); };
  EXPECT_EQ(config.ExtractRandomProvider(never)->m_strUrl, "a/");
  EXPECT_FALSE(config.ExtractRandomProvider(never));
  EXPECT_EQ(config.FindProviderIndex(1), -1);
}

TEST(UpdateManifest, DeleteRefusesWhatLiesOutsideTheArray) {
  std::vector<int> values{1, 2, 3};
  TArrayUtils::Delete(values, 1, 2);
  EXPECT_EQ(values, std::vector<int>{1});
  // One element is left: index 1 equals the size, a count of 2 runs past the end, and a count of 0
  // is refused even at a valid index.
  EXPECT_THROW(TArrayUtils::Delete(values, 1, 1), EAssertionFailed);
  EXPECT_THROW(TArrayUtils::Delete(values, 0, 2), EAssertionFailed);
  EXPECT_THROW(TArrayUtils::Delete(values, 0, 0), EAssertionFailed);
  values.clear();
  EXPECT_THROW(TArrayUtils::Delete(values, 0, 1), EAssertionFailed);
}

TEST(UpdateManifest, OnlyPlainRelativeNamesLeadIntoTheUpdateFolder) {
  // With a backslash as separator, accepted names come back with forward slashes, while a/b, which
  // already holds one, is refused.
  const std::pair<std::string_view, std::optional<std::string>> files[] = {{"FileUpd.exe", "FileUpd.exe"},
                                                                           {"bin\\win\\a.dll", "bin/win/a.dll"},
                                                                           {"..\\x", {}},
                                                                           {"a\\..\\..\\x", {}},
                                                                           {"\\etc\\passwd", {}},
                                                                           {"C:\\x", {}},
                                                                           {"a\\\\b", {}},
                                                                           {"a/b", {}},
                                                                           {".", {}},
                                                                           {"", {}}};
  for (const auto& [name, path] : files) EXPECT_EQ(RelativeUpdatePath(name, '\\'), path) << name;
  // A single slash at the end is kept, but an empty part in the middle, as in a//b, is refused.
  const std::pair<std::string_view, std::optional<std::string>> entries[] = {
      {"a.dll", "a.dll"}, {"sub/", "sub/"}, {"sub/a.dll", "sub/a.dll"}, {"../x", {}}, {"/tmp/x", {}}, {"a\\..\\x", {}},
      {"./a", {}},        {"a//b", {}}};
  for (const auto& [name, path] : entries) EXPECT_EQ(RelativeUpdatePath(name, '/'), path) << name;
}

TEST(UpdateManifest, TextsOfResultsAndStatuses) {
  EXPECT_EQ(UpdateQueryResultToString(TUpdateQueryResult::uqNotAvailable), "NotAvailable");
  // A value without a text of its own comes out as its number.
  EXPECT_EQ(UpdateQueryResultToString(TUpdateQueryResult{9}), "9");
  EXPECT_EQ(UpdateStatusToText(updater::TUpdateStatus::usDownloading), "Downloading");
  EXPECT_EQ(UpdateStatusToText(updater::TUpdateStatus::usVerifying), "4");
  EXPECT_EQ(
      UpdateInfoToString({TUpdateQueryResult::uqAvailable, updater::TUpdateStatus::usAvailable, "2.0.0.0", "v", 5}),
      "UpdateResult=Available UpdateStatus=Available LastVideo=v LastVideo=v DownloadSize=5");
}

}  // namespace
}  // namespace velmar::test
