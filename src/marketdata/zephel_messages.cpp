/*
 * Works out the whole length of a server frame from its message id and its first bytes. A table
 * built at compile time gives one rule to each of the 256 possible ids, and ZephelMessageSize
 * looks up the rule and then reads or computes the length. The lookup needs no range check,
 * because an id of one byte cannot fall outside the table.
 */
#include "marketdata/zephel_messages.h"

#include <array>
#include <initializer_list>

namespace velmar {
namespace {

using enum TZephelMessage;

// Unknown must stay the first value: the table starts zero-initialised, so an id that nothing sets
// ends up as Unknown. Byte and the two Word rules read the length from the frame, while the last
// three stand for fixed lengths.
enum class TLengthRule : std::uint8_t { Unknown, Byte, WordBE, WordLE, NoBody, OneByteBody, DateBody };

// The order of the steps matters, because a later rule overwrites an earlier one. The fill covers
// ids 0 to 36, so the unnamed ids 17 and 20 get Byte; MsgClockSignal, id 3, gets Byte too and is
// then changed to DateBody.
constexpr auto c_LengthRules = [] {
  std::array<TLengthRule, 256> rules{};
  const auto set = [&](TLengthRule rule, std::initializer_list<TZephelMessage> ids) {
    for (const auto id : ids) rules[Ord(id)] = rule;
  };
  // The oldest ids, named or not, have a length of one byte unless they are listed below.
  std::fill_n(rules.begin(), Ord(MsgAdjustsBaseClearOrder) + 1, TLengthRule::Byte);
  set(TLengthRule::Byte,
      {MsgBookAddOffer, MsgBookEditOffer, MsgBookDeleteOffer, MsgPriceAddPrice, MsgPriceEditPrice, MsgPriceDeletePrice,
       MsgNewTinyBook, MsgAssetsRankingUpdate, MsgCloseMessageID, MsgAckReply, MsgAssetsRankingDelete});
  set(TLengthRule::NoBody, {MsgMarketOpen, MsgMarketClose});
  set(TLengthRule::OneByteBody, {MsgLoginResult});
  set(TLengthRule::DateBody, {MsgClockSignal});
  set(TLengthRule::WordLE, {MsgAssetStateList, MsgMarketTotal, MsgIcebergInfo});

  // The session.
  set(TLengthRule::WordBE, {MsgServerTimezone, MsgSubscribeResponse, MsgHardLogout, MsgExchangeCertificate,
                            MsgProtocolDescriptor, MsgAssetRemove, MsgExchangeInfo});
  // Books and series.
  set(TLengthRule::WordBE, {MsgFullBookSignal, MsgPriceFullBook, MsgProcessAdjusts, MsgDataSerieChecksumResult,
                            MsgDataSerieHistoryResult, MsgDataSerieQuote, MsgDataSerieQuoteDelete, MsgDataSerieProgress,
                            MsgProcessTradeDataSerie, MsgOutdatedSerieInfo});
  // Assets, agents and lists.
  set(TLengthRule::WordBE,
      {MsgTickerListSignal, MsgAgentsSummary, MsgAgentTradeHistory, MsgIndexList, MsgIndexComposition, MsgSecurityList,
       MsgNewInfoTickerDynamic, MsgAssetMomentPrice, MsgIVServiceToClient, MsgTunnel, MsgAssetSSRInfo});
  // Rankings.
  set(TLengthRule::WordBE,
      {MsgAssetsRankingList, MsgAssetsRankingFull, MsgAssetsRankingNew, MsgTrevaneRankingFull, MsgExchangeTypeList,
       MsgExchangeRankingFull, MsgExchangeRankingNew, MsgExchangeRankingUpdate, MsgTrevaneRankingAsset});
  // Replay.
  set(TLengthRule::WordBE, {MsgReplayRequestResult, MsgReplayActionResult, MsgReplayStatusResult, MsgReplayRoomResult,
                            MsgDaysRequestResult});
  // Messages that servers may still send but nothing reads.
  set(TLengthRule::WordBE, {MsgDailyHistory, MsgIntraHistory, MsgInfoHistory, MsgNewsHistory, MsgNewsBody,
                            MsgInfoTickerSignal, MsgAgentFileSend, MsgAfterFileSend, MsgTimezoneFileSend,
                            MsgNewAgentFileSend, MsgServerAddrReceived, MsgHolidayListReceived, MsgAssetBasicInfo,
                            MsgCotGridFileReceived, MsgContractBody, MsgInsiderInformationResult});
  return rules;
}();

}  // namespace

// The two word rules differ in byte order alone: a length of 300 arrives as 01 2C under WordBE and
// as 2C 01 under WordLE. The fixed rules give 3, 4 and, with a double of eight bytes, 11.
std::int32_t ZephelMessageSize(TByteSpan data, std::uint8_t id) {
  constexpr std::int32_t bareFrame = 3;  // start byte, id and end byte
  switch (c_LengthRules[id]) {
    case TLengthRule::Byte: return data[2];
    case TLengthRule::WordBE: return data[2] << 8 | data[3];
    case TLengthRule::WordLE: return data[3] << 8 | data[2];
    case TLengthRule::NoBody: return bareFrame;
    case TLengthRule::OneByteBody: return bareFrame + 1;
    case TLengthRule::DateBody: return bareFrame + sizeof(double);
    case TLengthRule::Unknown: break;
  }
  return -1;
}

}  // namespace velmar
