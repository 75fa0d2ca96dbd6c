// Storing the items of a history, packet by packet and batch by batch. For the client thread.
#pragma once

#include <cstdint>
#include <memory>

#include "model/market/serie_requests.h"
#include "net/connection_log.h"

namespace velmar {

class TByteReader;

// Adds the items of one packet to a request's series. It leaves out those outside the request's range and those that
// do not follow the series' last item.
class THistoryItemReceiver {
 public:
  // The request must have its series. `nDeleted` counts the items of the whole download that came out of order.
  THistoryItemReceiver(const DataSerieRequest& request, TDataSerieDataType kind, std::int64_t& nDeleted);

  // False when no whole item is left.
  bool ReadItem(TByteReader& in);
  // Reports a packet that ran backwards, or began before the previous one ended.
  void CheckPacketOrder(const TConnectionLog& log) const;

 private:
  void AddDated(const SerieItemRecord auto& item);
  void AddVolume(const VolumeQuoteRec& item);
  void Store(TByteSpan item);
  void NoteReceived(const TQuoteIdentifier& id);
  void LogDeleted(std::string_view text) const;

  TPageDataSerie& m_Serie;
  const TDataSerieDataType m_Kind;
  const TDateTime m_dtBegin;
  const TDateTime m_dtEnd;
  const TQuoteIdentifier m_qidPrevious;
  std::int64_t& m_nDeleted;
  TQuoteIdentifier m_qidFirstReceived = TQuoteIdentifier::Invalid();
  TQuoteIdentifier m_qidLastReceived = TQuoteIdentifier::Invalid();
};

// The batches of a download arrive newest first.

// Whether the server stopped short of the request's beginning.
bool HasOlderBatch(const DataSerieRequest& request, TPageDataSerie& batch);
// Once a batch reaches into an earlier day, the day before it in the list is joined and leaves the memory.
void AppendBatch(DataSerieRequest& request, std::shared_ptr<TPageDataSerie> batch);
// All items in one series, oldest first. The request is left without batches.
std::shared_ptr<TPageDataSerie> JoinBatches(DataSerieRequest& request, std::shared_ptr<TPageDataSerie> oldest);

}  // namespace velmar
