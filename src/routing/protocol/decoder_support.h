// What the decoders of the routing connection share. For their source files, on the client thread.
#pragma once

#include <array>
#include <utility>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/structured_log.h"
#include "model/ports/roteamento_manager.h"
#include "model/routing/krovan_messages.h"
#include "routing/protocol/krovan_wire.h"

namespace velmar {

// Gives a record to the routing manager, or drops it while there is none.
template <class... Parameters, class... Arguments>
void HandOver(void (IRoteamentoManager::*operation)(Parameters...), Arguments&&... arguments) {
  if (IRoteamentoManager* manager = g_IRoteamento) (manager->*operation)(std::forward<Arguments>(arguments)...);
}

// Gives what has been collected and leaves nothing behind.
template <class T>
T Detach(T& collected) {
  return std::exchange(collected, {});
}

template <class T>
void MoveToEnd(std::vector<T>& list, std::vector<T>& items) {
  list.insert(list.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

// A structured entry of a heading and the record's block. A record that cannot be printed is still a good record.
void LogRecord(std::string_view errorPrefix, std::string_view heading, std::initializer_list<TFormatArg> args,
               const auto& record) {
  if (!IsStructuredLogOpen()) return;
  GuardedSilent(errorPrefix, [&] { LogStructured(TFmtBlock(heading, args) + record.ToFmtBlock()); });
}

// The service, its broker, its state and its protocol version, from a frame of outer id 4.
KrovanConnectionStateRec DecodeConnectionState(TByteSpan frame);

class TKrovanClientProcessor;
// Without a version there is no telling how a connected service lays out its messages: that is reported under the
// service's name and the routing connection starts again. Gives whether it was so.
bool ReconnectWithoutVersion(const KrovanConnectionStateRec& state, TKrovanClientProcessor& processor,
                             std::string_view service);

// A zlib block of records, which may inflate to 4,096 bytes at most.
class TInflatedBlock {
 public:
  // No bytes are an empty block. Others that do not inflate, or to too much, are an EZDecompressionError.
  explicit TInflatedBlock(TByteSpan compressed);
  // From the inflated size, the number of records, the compressed size in two bytes and the compressed bytes.
  TInflatedBlock(TKrovanReader& in, std::size_t& nCount);

  TKrovanReader Reader() const { return TKrovanReader(TByteSpan(m_arBytes).first(m_nSize)); }

 private:
  void Inflate(TByteSpan compressed);

  std::array<std::uint8_t, 4096> m_arBytes;
  std::size_t m_nSize = 0;
};

}  // namespace velmar
