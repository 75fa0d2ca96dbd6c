// The news requests, whose frames the news decoder builds and the processor sends at once.

#include <fmt/format.h>

#include <array>

#include "core/byte_writer.h"
#include "hub/info/info_client_processor.h"
#include "net/custom_client.h"

namespace velmar {
namespace {

// A post id longer than that leaves the request unsent.
constexpr std::size_t c_nNewsFrameBuffer = 4100;

template <class Build>
bool SendNewsFrame(TInfoClientProcessor& processor, Build&& build) {
  std::array<std::uint8_t, c_nNewsFrameBuffer> buffer;
  TByteWriter out(buffer);
  build(out);
  return processor.SendMessageToServer(out.Written());
}

}  // namespace

bool TInfoClientProcessor::ClientTerminated() const { return m_Parent.IsTerminated(); }

void TInfoClientProcessor::SendRequestNewsHistory(const NewsHistoryRequestRec& request) {
  SendNewsFrame(*this, [&](TByteWriter& out) { TNewsProtocolDecoder::BuildRequestNewsHistory(request, out); });
}

void TInfoClientProcessor::SendRequestNewsBody(NewsBodyRequestRec request) {
  m_NewsDecoder.SetBodyRequest(std::move(request));
  SendNewsFrame(
      *this, [&](TByteWriter& out) { TNewsProtocolDecoder::BuildRequestNewsBody(*m_NewsDecoder.BodyRequest(), out); });
}

void TInfoClientProcessor::SendRequestNewsAgencies(const NewsAgenciesRequestRec& request) {
  SendNewsFrame(*this, [&](TByteWriter& out) { TNewsProtocolDecoder::BuildRequestNewsAgencies(request, out); });
}

void TInfoClientProcessor::SendSubscribeNewsAgency(bool bSubscribe, std::uint8_t nAgencyCode) {
  SendNewsFrame(*this,
                [&](TByteWriter& out) { TNewsProtocolDecoder::BuildSubscribeNews(out, bSubscribe, nAgencyCode); });
}

void TInfoClientProcessor::UpdateTickersList(std::span<const TAssetIdentifier> assets) {
  m_NewsDecoder.UpdateTickersList(assets);
}

// A failure here ends the login's requests, as it would have in the request's own step.
void TInfoClientProcessor::ResendNewsBody() {
  if (!m_NewsDecoder.BodyRequest()) return;
  try {
    SendRequestNewsBody(*m_NewsDecoder.BodyRequest());
  } catch (const std::exception& error) {
    throw Exception(fmt::format("TInfoClientProcessor.StartDataRequest : SendRequestNewsBody{}", error.what()));
  }
}

}  // namespace velmar
