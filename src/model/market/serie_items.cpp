/*
 * Names the session and trade kinds of series items for display and logs, with a fallback text for
 * values that have no name.
 */
#include "model/market/serie_items.h"

#include "core/constant_texts.h"
#include "core/enum_texts.h"

namespace velmar {

std::string QuoteTypeToStr(TQuoteType type) { return EnumNameOr(type, "Unknown"); }

std::string TradeTypeToStr(TTradeType type) {
  using enum TTradeType;
  switch (type) {
    case ttCrossTrade: return DataFormatText("CrossTrade");
    // Off-exchange trades share the names of their aggressor's side; IsOffExchangeTradeType still
    // tells them apart.
    case ttBuyer:
    case ttOffExchangeBuyer: return DataFormatText("Buyer");
    case ttSeller:
    case ttOffExchangeSeller: return DataFormatText("Seller");
    case ttAuction: return DataFormatText("Auction");
    case ttSurveillance: return DataFormatText("Surveillance");
    case ttExpit: return DataFormatText("Expit");
    case ttOptionExercise: return DataFormatText("OptionExercise");
    case ttOverTheCounter: return DataFormatText("OverTheCounter");
    case ttDerivativeTerm: return DataFormatText("DerivativeTerm");
    case ttIndex: return DataFormatText("IndexType");
    case ttBTC: return DataFormatText("BTC");
    case ttOnBehalf: return DataFormatText("OnBehalf");
    case ttRLP: return DataFormatText("RLP");
    case ttMid: return "Mid";
    case ttOffExchange: return "OffExchange";
    // Takes in ttNone and the 0 of a default-constructed record, as the named kinds start at 1.
    default: return "-";
  }
}

}  // namespace velmar
