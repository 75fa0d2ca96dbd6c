// The dispatch of a frame of the wallet or the copy-trade protocol: a head that names the broker or the instance
// whose decoding state the frame continues, the inner type, and the body that the handler of the type reads. The
// wallet decoder and its copy-trade protocol run it on the Krovan client thread, each with a table of its own.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "core/enum_names.h"
#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "routing/protocol/krovan_wire.h"
#include "routing/subprotocols/wallet_decoding_state.h"

namespace velmar {

// The handler of one inner type, a member of the decoder. The reader stands at the body.
template <class TDecoder, class TInnerType>
struct TSubProtocolHandler {
  TInnerType nInnerType;
  void (TDecoder::*Decode)(WalletBrokerDecodingRec& rec, TKrovanReader& in);
};

// What the dispatch's log lines say: the operation they go under, then the name of the head's id and that of the
// inner type.
struct TSubProtocolNames {
  std::string_view strOperation;
  std::string_view strIDName;
  std::string_view strTypeName;
};

// After the frame's length, the head: the id of THeadID's width, which `record` turns into its decoding state
// (created on the first frame), and the inner type. The handler of the type runs under a guard: what it raises is
// reported as "<operation> : <type name>=<type> ERROR=<message>" and the frame is dropped. A type without a handler
// is logged as "<operation> : <id name>=<id> nMsgID=<type>". A frame too short for its head throws.
template <class THeadID, class TDecoder, class TRecordID, class TInnerType, std::size_t N>
void DispatchSubProtocolFrame(TDecoder& decoder, TByteSpan frame,
                              WalletBrokerDecodingRec& (TDecoder::*record)(TRecordID),
                              const TSubProtocolHandler<TDecoder, TInnerType> (&handlers)[N],
                              const TSubProtocolNames& names) {
  TKrovanReader in = TKrovanReader::OfFrame(frame);
  const auto nID = in.Read<THeadID>();
  WalletBrokerDecodingRec& rec = (decoder.*record)(nID);
  const auto innerType = in.Read<TInnerType>();
  for (const auto& handler : handlers) {
    if (handler.nInnerType != innerType) continue;
    Guarded([&] { (decoder.*handler.Decode)(rec, in); },
            [&](const std::string& error) {
              TExceptionObject::SilentException(nullptr, fmt::format("{} : {}={} ERROR={}", names.strOperation,
                                                                     names.strTypeName, Ord(innerType), error));
            });
    return;
  }
  AppendLogRoteamento("{} : {}={} nMsgID={}", names.strOperation, names.strIDName, nID, Ord(innerType));
}

}  // namespace velmar
