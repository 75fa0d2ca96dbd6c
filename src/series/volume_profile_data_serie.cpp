/*
 * Asks for a volume profile from its own start date when that is valid, and lets a non-empty
 * answer replace the items held before the base class takes it in.
 */
#include "series/volume_profile_data_serie.h"

#include "logging/log.h"
#include "model/calendar/serie_dates.h"
#include "platform/date_time.h"

namespace velmar {

TQuoteIdentifier TVolumeProfileDataSerie::GetSerieRequestBeginDate() {
  if (m_dtStartDate >= MinValidDate && m_dtStartDate <= MaxValidDate) return {m_dtStartDate, 0};
  return TCustomDataSerie::GetSerieRequestBeginDate();
}

void TVolumeProfileDataSerie::AddHistory(std::shared_ptr<TPageDataSerie> lstList, const DataSerieRequest& a_Request) {
  // An answer to a request without a begin is not one of this profile's.
  if (a_Request.qidBegin.dtDate == 0) return;
  // An empty answer leaves the held profile in place. The clearing must come before the base call
  // below, or it would remove the new items too.
  if (lstList && lstList->Count() > 0 && m_DataSerie && m_DataSerie->Count() > 0) {
    m_DataSerie->Clear();
    ResetLastAccessedQuote();
  }
  // A request without a last trade keeps the identifier already held.
  if (!(a_Request.dtLastTrade <= 0)) m_qidLastTrade = {a_Request.dtLastTrade, a_Request.nLastTrade};
  AppendLogVelmar("TVolumeProfileDataSerie.AddHistory: dtLastTrade={} nLastTrade={}",
                  DateTimeToStr(a_Request.dtLastTrade), a_Request.nLastTrade);
  TCustomDataSerie::AddHistory(std::move(lstList), a_Request);
}

}  // namespace velmar
