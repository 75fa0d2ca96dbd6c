#include "routing/protocol/krovan_wire.h"

#include "model/market/zephel_manager.h"
#include "net/custom_client_processor.h"

namespace velmar {
namespace {

constexpr std::size_t c_nLengthOffset = 2;
constexpr std::size_t c_nHeaderSize = 4;
constexpr std::uint8_t MsgToKrovanBrokerRequest = 4;

}  // namespace

void ThrowEncodeOverflow() { throw EEncodeOverflow("Encode AnsiString Overflow"); }

TKrovanReader TKrovanReader::OfFrame(TByteSpan frame) {
  if (frame.size() <= c_nHeaderSize) return TKrovanReader({});
  return TKrovanReader(frame.subspan(c_nHeaderSize, frame.size() - c_nHeaderSize - 1));
}

TKrovanReader TKrovanReader::Entry(std::int64_t length) {
  return TKrovanReader(Bytes(CheckedCount(std::min<std::int64_t>(length, Remaining()))));
}

TAssetIdentifier TKrovanReader::Asset(TTextForm form) {
  TAssetIdentifier AssetID;
  AssetInto(AssetID, form);
  return AssetID;
}

void TKrovanReader::AssetInto(TAssetIdentifier& AssetID, TTextForm form) {
  Fields(InForm(AssetID.strTicker, form), AssetID.nBolsa);
  AssetID.ftFeed = TFeedType::ftDefault;
  if (const TZephelManager* manager = g_ZephelManager) manager->TranslateInPlace(AssetID);
}

TKrovanWriter::TKrovanWriter(TFrameBuffer buffer, std::uint8_t outerID) : m_Out(buffer) {
  Fields(STX, outerID, Reserved{sizeof(std::uint16_t)});
}

TAssetIdentifier ServerAssetID(const TAssetIdentifier& AssetID) {
  const TZephelManager* manager = g_ZephelManager;
  TAssetIdentifier ServerID = manager ? manager->DeTranslateAssetID(AssetID) : AssetID;
  ServerID.ftFeed = TFeedType::ftDefault;
  return ServerID;
}

TKrovanWriter& TKrovanWriter::Asset(const TAssetIdentifier& AssetID) { return ServerAsset(ServerAssetID(AssetID)); }

TKrovanWriter& TKrovanWriter::ServerAsset(const TAssetIdentifier& ServerID) {
  return Fields(ServerID.strTicker, ExchangeOrBlank(ServerID.nBolsa));
}

std::size_t TKrovanWriter::Finish() {
  Fields(ETX);
  m_Out.At(c_nLengthOffset).Word(static_cast<std::uint16_t>(m_Out.Position()));
  return m_Out.Position();
}

TBrokerRequest::TBrokerRequest(TFrameBuffer buffer, TKrovanBrokerRequest innerType, std::int64_t nBrokerID,
                               std::int64_t nMessageID)
    : TKrovanWriter(buffer, MsgToKrovanBrokerRequest) {
  Fields(As<std::uint16_t>(nBrokerID), nMessageID, innerType, nMessageID);
}

}  // namespace velmar
