// The answers of the Qvl fundamentals service per ticker, with their status: it asks the hub for what is missing, asks
// again for everything it knows when the service comes back, and hands every answer to its subscribers. Used only on
// the thread that created it. Two exist: TQvlDataManager on the connector thread (g_QvlDataManagerHandle) and a
// TBaseQvlDataManager on the calculation thread (g_CalcQvlDataManagerHandle). Their windows take:
//
//   WM_SERVICE_STATE               TServiceConnectionState
//   WM_Qvl_ARRG_DATA               std::string (the ticker), TARRGDataResponse
//   WM_Qvl_ARRG_DATA_ERROR         std::string, TQvlErrorCode
//   and, only TQvlDataManager:
//   WM_Qvl_ATV_DATA                std::string, TQvlATVSubscriber
//   WM_Qvl_ATV_DATA_ERROR          std::string, TQvlErrorCode
//   WM_Qvl_ATV_HISTORY_DATA        std::string, TQvlATVHistoryDataResponse
//   WM_Qvl_ATV_HISTORY_DATA_ERROR  std::string, TQvlErrorCode
#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/mailboxes.h"
#include "core/subscriber_list.h"
#include "model/market/qvl_records.h"
#include "model/session/connection_types.h"

namespace velmar {

class TBaseQvlDataManager {
 public:
  explicit TBaseQvlDataManager(TWindowMailbox& mailbox);
  virtual ~TBaseQvlDataManager() = default;

  TWindowHandle Handle() const { return m_WndHandle.Handle(); }
  void Subscribe(IQvlSubscriber* subscriber) { m_lstSubscribers.Add(subscriber); }
  void Unsubscribe(IQvlSubscriber* subscriber) { m_lstSubscribers.Remove(subscriber); }
  // Answers at once from what is stored, pending included; otherwise asks the hub.
  void RequestARRGData(const std::string& a_strTicker);

 protected:
  virtual void ProcessMessage(TMessage& message);
  virtual void ResendPendingRequests();
  template <class Call>
  void Notify(std::string_view prefix, const std::string& ticker, Call&& call);

  TListSubscriber<IQvlSubscriber> m_lstSubscribers;

 private:
  void Dispatch(TMessage& message);
  void ProcessServiceState(TServiceConnectionState state);
  void NotifyARRGSubscribers(const std::string& ticker);

  TServiceConnectionState m_scsServiceConnection{};
  std::map<std::string, std::optional<TARRGDataResponse>> m_dctARRGData;  // none while pending or after an error
  std::map<std::string, TQvlErrorCode> m_dctARRGStatus;
  TPublishedWindow m_WndHandle;
};

class TQvlDataManager final : public TBaseQvlDataManager {
 public:
  TQvlDataManager() : TBaseQvlDataManager(g_QvlDataManagerHandle) {}

 private:
  void ProcessMessage(TMessage& message) override;
  void ResendPendingRequests() override;

  std::map<std::string, std::optional<TQvlATVSubscriber>> m_dctATVData;
  std::map<std::string, std::optional<TQvlATVHistoryDataResponse>> m_dctATVHistoryData;
  std::map<std::string, TQvlErrorCode> m_dctATVStatus;
  std::map<std::string, TQvlErrorCode> m_dctATVHistoryStatus;
};

// Null outside the run; the connector thread's.
inline TQvlDataManager* g_QvlDataManager = nullptr;

// The start-up and shutdown steps.
void CreateQvlDataManager();
void DestroyQvlDataManager();

// The quadrant of a quarter: 101 at the origin, else 3, 1, 2 or 0 by the signs of direction and acceleration.
int GetQvlQuadrant(float direction, float acceleration);

}  // namespace velmar
