/*
 * Gives the label and the value texts of a news feeling, looked up through Translate under one
 * unit name.
 */
#include "info/news_data_types.h"

#include "core/translator.h"

namespace velmar {
namespace {

constexpr std::string_view c_strUnit = "NewsDataTypesU";

}  // namespace

std::string NewsFeelingName() { return Translate(c_strUnit, "nfName"); }

std::string NewsFeelingToText(std::uint8_t feeling) {
  switch (feeling) {
    case nfPositive: return Translate(c_strUnit, "nfPositive");
    case nfNegative: return Translate(c_strUnit, "nfNegative");
    // Bytes other than 1 and 255 read as neutral.
    default: return Translate(c_strUnit, "nfNeutral");
  }
}

}  // namespace velmar
