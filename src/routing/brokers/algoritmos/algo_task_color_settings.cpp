/*
 * Loads the task grid's colours and separation lines from the "Colors" sub-key and writes single
 * changes back to it. A load runs over a table of stored names and fields, while a setter hands
 * one name and field to the registry store. A change of the colouring by status is also logged and
 * passed on to the manager's listeners.
 */
#include "routing/brokers/algoritmos/algo_task_color_settings.h"

#include <string>
#include <utility>

#include "core/reg_config_store.h"
#include "logging/log.h"
#include "platform/number_text.h"
#include "routing/brokers/algoritmos/algoritmos_config_manager.h"

namespace velmar {

void TAlgoTaskColorSettings::ReadColors() {
  const TRegConfigSaver saver(TAlgoritmosConfigManager::AlgoritmosKey() + "Colors");
  const auto read = [&](std::string_view name, auto& field, auto fallback) {
    field = TRegConfigManager::ReadRegValue(saver, name, {}, fallback);
  };
  // Each name must match the one its setter uses in the header, or a saved colour would not be
  // found at the next load.
  const std::pair<std::string_view, TColor*> colors[] = {
      {"SentTask_Color", &m_clSentTaskColor},
      {"WaitingTask_Color", &m_clWaitingTaskColor},
      {"WorkingTask_Color", &m_clWorkingTaskColor},
      {"DoneTask_Color", &m_clDoneTaskColor},
      {"ParcDoneTask_Color", &m_clParcDoneTaskColor},
      {"InactiveTask_Color", &m_clInactiveTaskColor},
      {"RejectedTask_Color", &m_clRejectedTaskColor},
      {"CanceledTask_Color", &m_clCanceledTaskColor},
      {"ParcCanceledTask_Color", &m_clParcCanceledTaskColor},
      {"PausedTask_Color", &m_clPausedTaskColor},
      {"CreatedTask_Color", &m_clCreatedTaskColor},
      {"NotSentTask_Color", &m_clNotSentTaskColor},
      {"RejectingTask_Color", &m_clRejectingTaskColor},
      {"EncilhadoTask_Color", &m_clEncilhadoTaskColor},
      {"WaitingAuctionTask_Color", &m_clWaitingAuctionTaskColor},
      {"WaitingQuitTask_Color", &m_clWaitingQuitTaskColor},
      {"UnknownTask_Color", &m_clUnknownTaskColor},
  };
  for (const auto& [name, field] : colors) read(name, *field, c_clDefault);
  // A missing width keeps what the field holds, 0 here and 1 for the account line on a first load,
  // while a missing colour goes back to c_clDefault.
  read("AllSeparationLine_Width", m_nAllSeparationLineWidth, m_nAllSeparationLineWidth);
  read("AllSeparationLine_Color", m_clAllSeparationLineColor, c_clDefault);
  read("AccSeparationLine_Width", m_nAccSeparationLineWidth, m_nAccSeparationLineWidth);
  read("AccSeparationLine_Color", m_clAccSeparationLineColor, c_clDefault);
  read("ColorLineByStatus", m_bColorLineByStatus, m_bColorLineByStatus);
}

// The store's result is dropped, so a new colour or width is neither logged nor announced.
void TAlgoTaskColorSettings::StoreColor(std::string_view strValue, std::int32_t Value, std::int32_t& Field) {
  TRegConfigManager::SetRegValue(TAlgoritmosConfigManager::AlgoritmosKey() + "Colors", strValue, Value, Field);
}

void TAlgoTaskColorSettings::SetColorLineByStatus(bool Value) {
  if (!TRegConfigManager::SetRegValue(TAlgoritmosConfigManager::AlgoritmosKey() + "Colors", "ColorLineByStatus", Value,
                                      m_bColorLineByStatus))
    return;
  AppendLogAlgoritmos("TAlgoritmosConfigManager.SetColorLineByStatus={}", BoolToLogText(Value));
  // The listeners are registered with the manager, so the refresh has to go through it.
  m_Manager.NotifyRefreshConfig();
}

}  // namespace velmar
