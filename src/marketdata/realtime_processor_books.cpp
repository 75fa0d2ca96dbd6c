// The messages of the offer book, the price book and the tiny book.

#include <fmt/format.h>

#include "logging/usage_statistics.h"
#include "marketdata/realtime_processor.h"
#include "marketdata/trevane_export.h"
#include "marketdata/zephel_messages.h"
#include "model/ports/connector_sender.h"
#include "model/ports/data_manager.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

using enum TCloseReasonType;

// Turns book messages into signals and hands them on. The offer and price handlers each supply a
// header size, a close reason and a decoding step, and one shared routine per kind finds the
// asset, decodes, logs full books and delivers. ReadProtocolAsset has to run on the frame first,
// because the decoding steps read on from the shared m_Decoder. Tiny books take a path of their
// own, with a test of the quantity, a watch for delays and a short log before delivery. An
// exception while decoding ends in a rejected message or a closed connection instead of leaving
// the handler.
constexpr std::int32_t c_nLoggedTinyBooks = 2;
constexpr std::int64_t c_nTinyBookPause = 10 * NanosPerSecond;
constexpr std::int64_t c_nTradeLead = 2 * NanosPerSecond;

// The connector sender takes precedence: while it is set, the data manager gets no offers from
// here. With neither set the signal is dropped. Each pointer is loaded once into a local, so the
// test and the call see the same value.
void DeliverOffer(BookOfferUpdateSignal signal) {
  if (auto* host = g_ConnectorSender.load()) return host->AddOfferBookSafe(std::move(signal));
  if (auto* data = g_DataManager.load()) data->AddBookMessageSafe(std::move(signal));
}

// Dereferences both lists, so callers may pass only signals whose action is atFullBook.
void LogFullBook(const TConnectionLog& log, std::string_view operation, const TZephelProtocolAsset& asset,
                 const auto& book) {
  log("TZephelClientRTProcessor.{} Full {} | BuyCount={} SellCount={}", operation, asset.AssetID().ToFileName(),
      book.lstBuy->size(), book.lstSell->size());
}

std::string TinyBookText(const TZephelProtocolAsset& asset, const NewTinyBookSignal& tinyBook) {
  return fmt::format("AssetID={} dPrice={} nQtd={} Side={} RcvdQtdBuy={} RcvdQtdSell={}", tinyBook.AssetID.ToFileName(),
                     FloatToStr(tinyBook.dPrice), tinyBook.nQtd, BookSideToStr(tinyBook.Side), asset.RcvdQtdBuy(),
                     asset.RcvdQtdSell());
}

// The cast comes before the division so that the fraction reaches Round: 2.6 seconds in
// nanoseconds gives "3", where an integer division would give 2.
std::string WholeSeconds(std::int64_t nanoseconds) {
  return std::to_string(Round(static_cast<double>(nanoseconds) / NanosPerSecond));
}

// A tiny book that stood still while the asset went on trading shows that its feed lags.
void WatchTinyBookDelay(TZephelProtocolAsset& asset) {
  auto& watch = asset.Watch();
  const auto now = GetNanoTickCount();
  // Stores the new time before any return, so that each watched book restarts the measurement,
  // whether or not a delay is reported.
  const auto previous = std::exchange(watch.nLastTinyReceived, now);
  const auto tinyAge = now - previous;
  const auto tradeAge = now - watch.nLastTradeReceived;
  // A previous time of 0 means no earlier tiny book, so there is no gap to judge. After a gap of
  // 15 s, a last trade 4 s ago is reported, since 4 + 2 is below 15; one 13 s ago is not, since 13
  // + 2 reaches 15. A gap of exactly 10 s is still tolerated.
  if (previous == 0 || tinyAge <= c_nTinyBookPause || tradeAge + c_nTradeLead >= tinyAge) return;

  const auto name = asset.AssetID().ToFileName();
  AppendLogDownload(fmt::format("TZephelClientRTProcessor.ProcessNewTinyBook: {} TradeDelay Time={} TinyDelay", name,
                                MicrosecondsToLogText(tradeAge)),
                    tinyAge);
  SendStatistic(TVelmarStatisticType::stDelayTiny, name, WholeSeconds(tinyAge), WholeSeconds(tradeAge));
}

}  // namespace

void TZephelClientRTProcessor::SubscribeOfferBook(const TAssetIdentifier& asset, bool bForce) {
  const auto serverAsset = DeTranslate(asset);
  m_Log("TZephelClientRTProcessor.SubscribeOfferBook: {}", serverAsset.ToFileName());
  // A repeated subscription without bForce leaves the asset's state alone but still goes on to the
  // base class. An asset without a protocol state is skipped here in the same way.
  if (bForce || !m_lstOfferBook.Contains(serverAsset)) {
    if (auto* state = FindProtocolAsset(serverAsset)) state->AddOfferBook();
  }
  TZephelClientProcessor::SubscribeOfferBook(serverAsset, bForce);
}

void TZephelClientRTProcessor::UnsubscribeOfferBook(const TAssetIdentifier& asset) {
  TZephelClientProcessor::UnsubscribeOfferBook(asset);
  if (auto* state = FindProtocolAsset(DeTranslate(asset))) state->RemoveOfferBook();
}

// Because decode is called through std::invoke, it can be a member function of the asset or a
// lambda that takes the asset as its first argument. An unknown asset ends the message quietly,
// before anything is decoded.
void TZephelClientRTProcessor::ProcessOfferMessage(TByteSpan frame, std::size_t header, std::string_view operation,
                                                   TCloseReasonType reason, auto decode) {
  auto* asset = ReadProtocolAsset(frame, header);
  if (!asset) return;
  // The try covers delivery as well as decoding, so an exception from the receiver rejects the
  // message too.
  try {
    auto signal = std::invoke(decode, *asset, m_Decoder);
    // An empty result means there is nothing to pass on; it is neither logged nor rejected.
    if (!signal) return;
    // Has to come before the delivery, which moves the signal and its lists away.
    if (signal->Action == TActionType::atFullBook) LogFullBook(m_Log, operation, *asset, *signal);
    DeliverOffer(std::move(*signal));
  } catch (const std::exception& error) {
    RejectMessage(reason, fmt::format("TZephelClientRTProcessor.{} : ERROR : {} NoAsset={} Asset={}", operation,
                                      error.what(), m_nAssetNumber, asset->AssetTranslateID().ToFileName()));
  }
}

// Works like ProcessOfferMessage, except that price books go to the data manager alone and the
// connector sender is not asked. The spelled-out optional type makes each decoding step yield the
// one signal type that the data manager accepts here.
void TZephelClientRTProcessor::ProcessPriceMessage(TByteSpan frame, std::size_t header, std::string_view operation,
                                                   TCloseReasonType reason, auto decode) {
  auto* asset = ReadProtocolAsset(frame, header);
  if (!asset) return;
  try {
    std::optional<BookPriceDepthUpdateSignal> signal = std::invoke(decode, *asset, m_Decoder);
    if (!signal) return;
    if (signal->Action == TActionType::atFullBook) LogFullBook(m_Log, operation, *asset, *signal);
    if (auto* data = g_DataManager.load()) data->AddPriceBookMessageSafe(std::move(*signal));
  } catch (const std::exception& error) {
    RejectMessage(reason, fmt::format("TZephelClientRTProcessor.{} : ERROR : {}", operation, error.what()));
  }
}

void TZephelClientRTProcessor::ProcessBookAddOffer(TByteSpan frame) {
  ProcessOfferMessage(frame, c_nShortHeader, "ProcessBookAddOffer", crProcessBookOffer,
                      [this](TZephelProtocolAsset& asset, TProtocolFieldDecoder& decoder) {
                        // Counts before decoding, so a message that then fails to decode is
                        // included. One for an unknown asset is not, since the market comes from
                        // the asset.
                        CountMessage(m_CountBook, asset.Market());
                        return asset.ProcessBookAddOffer(decoder);
                      });
}

void TZephelClientRTProcessor::ProcessBookEditOffer(TByteSpan frame) {
  ProcessOfferMessage(frame, c_nShortHeader, "ProcessBookEditOffer", crProcessBookOffer,
                      &TZephelProtocolAsset::ProcessBookEditOffer);
}

void TZephelClientRTProcessor::ProcessBookDeleteOffer(TByteSpan frame) {
  ProcessOfferMessage(frame, c_nShortHeader, "ProcessBookDeleteOffer", crProcessBookOffer,
                      &TZephelProtocolAsset::ProcessBookDeleteOffer);
}

void TZephelClientRTProcessor::ProcessOfferBook(TByteSpan frame) {
  // Whole books arrive behind the long header, while the messages that add, edit or delete a
  // single entry use the short one. The wrong size would make the decoder start at the wrong byte.
  ProcessOfferMessage(frame, c_nLongHeader, "ProcessOfferBook", crProcessFullOfferBook,
                      &TZephelProtocolAsset::ProcessOfferBook);
}

void TZephelClientRTProcessor::ProcessBookPriceAddGroup(TByteSpan frame) {
  ProcessPriceMessage(frame, c_nShortHeader, "ProcessBookPriceAddGroup", crProcessBookPrice,
                      &TZephelProtocolAsset::ProcessPriceBookAddGroup);
}

void TZephelClientRTProcessor::ProcessBookPriceEditGroup(TByteSpan frame) {
  ProcessPriceMessage(frame, c_nShortHeader, "ProcessBookPriceEditGroup", crProcessBookPrice,
                      &TZephelProtocolAsset::ProcessPriceBookEditGroup);
}

void TZephelClientRTProcessor::ProcessBookPriceDeleteGroup(TByteSpan frame) {
  ProcessPriceMessage(frame, c_nShortHeader, "ProcessBookPriceDeleteGroup", crProcessBookPrice,
                      &TZephelProtocolAsset::ProcessPriceBookDeleteGroup);
}

void TZephelClientRTProcessor::ProcessPriceBook(TByteSpan frame) {
  ProcessPriceMessage(frame, c_nLongHeader, "ProcessPriceBook", crProcessFullPriceBook,
                      &TZephelProtocolAsset::ProcessFullPriceBook);
}

// Has three outcomes: a usable book is delivered, a missing one or one with a negative quantity is
// rejected at the level etInfo, and an exception closes the connection.
void TZephelClientRTProcessor::ProcessNewTinyBook(TByteSpan frame) {
  constexpr std::string_view operation = "TZephelClientRTProcessor.ProcessNewTinyBook";
  auto* asset = ReadProtocolAsset(frame, c_nShortHeader);
  if (!asset) return AppendLogError("{} Asset not found= {}", operation, m_nAssetNumber);
  try {
    auto tinyBook = asset->ProcessTinyBook(m_Decoder);
    // A quantity of 0 is valid and is delivered; -1 is rejected, with the fields of the book in
    // the text.
    if (tinyBook && tinyBook->nQtd >= 0) return DeliverTinyBook(*asset, std::move(*tinyBook));
    RejectMessage(
        crProcessFullTinyBook,
        fmt::format("{} : ERROR : {}", operation, tinyBook ? TinyBookText(*asset, *tinyBook) : "(TinyBook = nil)"),
        TExceptionType::etInfo);
  } catch (const std::exception& error) {
    CloseConnection(crProcessFullTinyBook);
    m_Log("{} : ERROR : {}", operation, error.what());
    TExceptionObject::SilentException(this, fmt::format("{} : ERROR {}", operation, error.what()));
  }
}

void TZephelClientRTProcessor::DeliverTinyBook(TZephelProtocolAsset& asset, NewTinyBookSignal tinyBook) {
  // Runs for each book that qualifies, not just the logged ones, because the watch measures from
  // one tiny book to the next. Deferred markets are left out.
  if (asset.CheckTiny() && !asset.Market().bIsDeferred) WatchTinyBookDelay(asset);
  // The export and the log both read the book, so they must come before the move into the data
  // manager.
  if (m_TrevaneExport) m_TrevaneExport->AddNewTinyBook(tinyBook);
  // The name is a reference into the asset's watch, so the increment lasts between messages: the
  // books that find 0 or 1 are logged, and from 2 on the log stays silent for that asset.
  if (auto& logged = asset.Watch().nTinyLog; logged < c_nLoggedTinyBooks) {
    m_Log("TZephelClientRTProcessor.ProcessNewTinyBook: Received {}", TinyBookText(asset, tinyBook));
    ++logged;
  }
  // Marked as done before the data manager is looked up, so it happens even when the book cannot
  // be handed over.
  m_ssrTinyBook.Done(asset.AssetID());
  if (auto* data = g_DataManager.load()) return data->AddTinyBookMessageSafe(std::move(tinyBook));
  TExceptionObject::SilentException(this, "g_DataManager = nil");
}

}  // namespace velmar
