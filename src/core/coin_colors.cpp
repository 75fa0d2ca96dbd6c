/*
 * Picks a display colour by scanning a fixed table from the top and taking the first entry whose
 * symbol is contained in the name. The table's order therefore decides between several matches,
 * and nothing is cached or changed between calls.
 */
#include "core/coin_colors.h"

#include "platform/text.h"

namespace velmar {
namespace {

struct TCoinColor {
  // Views a string literal, so it stays valid for the whole run.
  std::string_view symbol;
  // Blue is in the high byte and red in the low one: 0x78A400 is blue 0x78, green 0xA4, red 0.
  std::uint32_t color;
};

constexpr std::uint32_t c_UnknownCoinColor = 0xC4C0BC;

// In order of precedence.
constexpr TCoinColor c_CoinColors[] = {
    {"BTC", 0x0093F9},   {"USDT", 0x78A400},  {"ETH", 0x8C8C8C},   {"ADA", 0xB73B07},   {"UNI", 0x7A00FE},
    {"LTC", 0x926243},   {"BCH", 0x50C28C},   {"CRO", 0x7E300B},   {"LINK", 0xD25D33},  {"BNB", 0x00BBFF},
    {"TRX", 0x1300FF},   {"EOS", 0xB5B5B5},   {"ZRX", 0x666666},   {"1INCH", 0xDFC9BC}, {"AAVE", 0xA55BB4},
    {"ALPHA", 0xF9B155}, {"ANT", 0xF9B155},   {"REP", 0x59681A},   {"BAL", 0x484848},   {"BAT", 0x0050FF},
    {"BUSD", 0x069CDB},  {"BTG", 0x81DBF7},   {"BSV", 0x1A809F},   {"CVC", 0x2AB03C},   {"COMP", 0x98D800},
    {"CRV", 0x3BE6C0},   {"DAI", 0x5DCCFC},   {"DASH", 0xC17604},  {"MANA", 0x636DFF},  {"DCR", 0xBABF36},
    {"DGB", 0xA55503},   {"DGX", 0x75B3D5},   {"DOGE", 0x34A6C3},  {"DRGN", 0x244CAB},  {"ENG", 0x9D2EEB},
    {"ETC", 0x328332},   {"FTT", 0xE5D162},   {"FUN", 0x5400D6},   {"GAS", 0xBBF052},   {"GUSD", 0xFFF089},
    {"GNO", 0x4E3D2C},   {"GRIN", 0x50F5FB},  {"HUSD", 0xFF5C00},  {"HEDG", 0x2CED64},  {"HT", 0x69302A},
    {"KNC", 0x8DB52B},   {"LSK", 0x88410A},   {"LOOM", 0x7E671B},  {"MCO", 0xA99276},   {"MAID", 0x834E1E},
    {"MKR", 0x83903E},   {"XMR", 0x0093FF},   {"NEM", 0xE8B267},   {"NEO", 0x99E500},   {"OMG", 0x718181},
    {"PAXG", 0x22C2DF},  {"PAX", 0x446D27},   {"DOT", 0xCEA5F4},   {"POLY", 0x7C3E3E},  {"PPT", 0x5F4029},
    {"POWR", 0xEBE78B},  {"QASH", 0xDB3614},  {"REN", 0x9B899D},   {"SRM", 0xD5C76A},   {"SNT", 0xDD6251},
    {"XLM", 0x615859},   {"SUSHI", 0xC88EA8}, {"SWRV", 0x432B32},  {"SNX", 0x6C051B},   {"PAY", 0xC5C5CB},
    {"XAUT", 0x98CAE4},  {"XTZ", 0xCC7A50},   {"UMA", 0x494BFE},   {"USDC", 0xD19714},  {"USDK", 0xA06433},
    {"XVG", 0xA68C4B},   {"VTG", 0x598707},   {"ETHOS", 0x982F3B}, {"WTC", 0xFF0082},   {"WAVES", 0xFF0082},
    {"WBTC", 0x4D9EF1},  {"WNXM", 0x373752},  {"XRP", 0x2A4037},   {"ZEC", 0x5DCDE2},   {"RENBTC", 0x8A9F8F},
    {"YFI", 0x712C13},   {"WBX", 0x853E62},   {"BIDR", 0x00EBDA},  {"BRL", 0x008100},   {"USD", 0x3F17C1},
    {"EUR", 0xB93102},   {"ZAR", 0x44A56D},   {"AUD", 0xBA3D38},   {"CAD", 0x2C0BB7},   {"CLP", 0x7253FF},
    {"CNH", 0x3230E5},   {"SGD", 0x5C37AF},   {"ITL", 0x416A10},   {"JPY", 0x40249A},   {"MXN", 0x203D8E},
    {"NGN", 0x599500},   {"NOK", 0x2D00A8},   {"PLN", 0x333376},   {"GBP", 0x7A57B1},   {"RUB", 0x141D8E},
    {"SEK", 0x9F7836},   {"CHF", 0x5639D9},   {"UAK", 0x01D2FC},   {"CZK", 0x8B7EC7},   {"HRK", 0xDD9300},
    {"SAR", 0x326C00},   {"HKD", 0xEAE9FD},   {"DKK", 0x4DA8BE},   {"NZD", 0x691B00},   {"HUF", 0x4C7041},
    {"TRY", 0x170AE3},   {"INR", 0x309AFF},
};

}  // namespace

std::uint32_t GetCriptoCoinColor(std::string_view name) {
  // Table order wins over the place in the name: "ETHBTC" gets the colour of BTC, which is listed
  // before ETH. "WBTC" gets it too, because it contains "BTC". A longer symbol needs to stand
  // above any shorter one inside it, as PAXG does above PAX and USDC above USD; moving such a pair
  // round would give both names the same colour.
  for (const auto& coin : c_CoinColors) {
    if (ContainsStr(name, coin.symbol)) return coin.color;
  }
  // Also the result for an empty name, which contains none of the symbols.
  return c_UnknownCoinColor;
}

}  // namespace velmar
