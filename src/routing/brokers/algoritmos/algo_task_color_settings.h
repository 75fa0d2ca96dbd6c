// The colours of the algorithmic-order task grid, one for each status of a task, and its separation lines, kept in
// the registry below "Algoritmos\Colors". Part of the algorithmic-order preferences, which own it, read it at load and
// tell their listeners when the colouring by status changes.
#pragma once

#include <cstdint>
#include <string_view>

#include "routing/brokers/algoritmos/algo_setting.h"

namespace velmar {

// A declaration is enough for the reference held below, and including the manager's header would
// be circular, since it includes this one to hold the class by value.
class TAlgoritmosConfigManager;

// Holds the values in memory so that the getters never touch the registry. ReadColors fills the
// fields in bulk, and the setters update one field together with its stored value.
class TAlgoTaskColorSettings {
 public:
  using TColor = std::int32_t;
  // Both the initial value of each colour and the one ReadColors falls back to when nothing is
  // stored.
  static constexpr TColor c_clDefault = 0x20000000;

  // Only binds the reference and calls nothing on it, because the manager passes itself here while
  // it is still being constructed.
  explicit TAlgoTaskColorSettings(TAlgoritmosConfigManager& Manager) : m_Manager(Manager) {}

  // Reads every colour and width, and the colouring by status.
  void ReadColors();

  // Each line expands to a getter and a setter: SetSentTaskColor(v) calls
  // StoreColor("SentTask_Color", v, m_clSentTaskColor). A new colour also needs its field below
  // and a row in the table of ReadColors.
  VELMAR_ALGO_SETTING(TColor, SentTaskColor, m_clSentTaskColor, StoreColor, "SentTask_Color")
  VELMAR_ALGO_SETTING(TColor, WaitingTaskColor, m_clWaitingTaskColor, StoreColor, "WaitingTask_Color")
  VELMAR_ALGO_SETTING(TColor, WorkingTaskColor, m_clWorkingTaskColor, StoreColor, "WorkingTask_Color")
  VELMAR_ALGO_SETTING(TColor, DoneTaskColor, m_clDoneTaskColor, StoreColor, "DoneTask_Color")
  VELMAR_ALGO_SETTING(TColor, ParcDoneTaskColor, m_clParcDoneTaskColor, StoreColor, "ParcDoneTask_Color")
  VELMAR_ALGO_SETTING(TColor, InactiveTaskColor, m_clInactiveTaskColor, StoreColor, "InactiveTask_Color")
  VELMAR_ALGO_SETTING(TColor, RejectedTaskColor, m_clRejectedTaskColor, StoreColor, "RejectedTask_Color")
  VELMAR_ALGO_SETTING(TColor, CanceledTaskColor, m_clCanceledTaskColor, StoreColor, "CanceledTask_Color")
  VELMAR_ALGO_SETTING(TColor, ParcCanceledTaskColor, m_clParcCanceledTaskColor, StoreColor, "ParcCanceledTask_Color")
  VELMAR_ALGO_SETTING(TColor, PausedTaskColor, m_clPausedTaskColor, StoreColor, "PausedTask_Color")
  VELMAR_ALGO_SETTING(TColor, CreatedTaskColor, m_clCreatedTaskColor, StoreColor, "CreatedTask_Color")
  VELMAR_ALGO_SETTING(TColor, NotSentTaskColor, m_clNotSentTaskColor, StoreColor, "NotSentTask_Color")
  VELMAR_ALGO_SETTING(TColor, RejectingTaskColor, m_clRejectingTaskColor, StoreColor, "RejectingTask_Color")
  VELMAR_ALGO_SETTING(TColor, EncilhadoTaskColor, m_clEncilhadoTaskColor, StoreColor, "EncilhadoTask_Color")
  VELMAR_ALGO_SETTING(TColor, WaitingAuctionTaskColor, m_clWaitingAuctionTaskColor, StoreColor,
                      "WaitingAuctionTask_Color")
  VELMAR_ALGO_SETTING(TColor, WaitingQuitTaskColor, m_clWaitingQuitTaskColor, StoreColor, "WaitingQuitTask_Color")
  VELMAR_ALGO_SETTING(TColor, UnknownTaskColor, m_clUnknownTaskColor, StoreColor, "UnknownTask_Color")
  VELMAR_ALGO_SETTING(std::int32_t, AllSeparationLineWidth, m_nAllSeparationLineWidth, StoreColor,
                      "AllSeparationLine_Width")
  VELMAR_ALGO_SETTING(TColor, AllSeparationLineColor, m_clAllSeparationLineColor, StoreColor, "AllSeparationLine_Color")
  VELMAR_ALGO_SETTING(std::int32_t, AccSeparationLineWidth, m_nAccSeparationLineWidth, StoreColor,
                      "AccSeparationLine_Width")
  VELMAR_ALGO_SETTING(TColor, AccSeparationLineColor, m_clAccSeparationLineColor, StoreColor, "AccSeparationLine_Color")
  bool ColorLineByStatus() const { return m_bColorLineByStatus; }
  // Written by hand because, unlike the settings above, it logs the change and tells the
  // listeners, and does neither when the store returns false.
  void SetColorLineByStatus(bool Value);

 private:
  // Serves the line widths as well as the colours, since TColor is itself a std::int32_t. The
  // field is passed by reference for the store to update.
  void StoreColor(std::string_view strValue, std::int32_t Value, std::int32_t& Field);

  // Not owned. The manager holds this object as a member and so outlives it; a copy of this object
  // would still notify the same manager.
  TAlgoritmosConfigManager& m_Manager;
  TColor m_clSentTaskColor = c_clDefault;
  TColor m_clWaitingTaskColor = c_clDefault;
  TColor m_clWorkingTaskColor = c_clDefault;
  TColor m_clDoneTaskColor = c_clDefault;
  TColor m_clParcDoneTaskColor = c_clDefault;
  TColor m_clInactiveTaskColor = c_clDefault;
  TColor m_clRejectedTaskColor = c_clDefault;
  TColor m_clCanceledTaskColor = c_clDefault;
  TColor m_clParcCanceledTaskColor = c_clDefault;
  TColor m_clPausedTaskColor = c_clDefault;
  TColor m_clCreatedTaskColor = c_clDefault;
  TColor m_clNotSentTaskColor = c_clDefault;
  TColor m_clRejectingTaskColor = c_clDefault;
  TColor m_clEncilhadoTaskColor = c_clDefault;
  TColor m_clWaitingAuctionTaskColor = c_clDefault;
  TColor m_clWaitingQuitTaskColor = c_clDefault;
  TColor m_clUnknownTaskColor = c_clDefault;
  // The initial widths double as the fallbacks of the first load, so changing one changes what a
  // user with no stored width gets.
  std::int32_t m_nAllSeparationLineWidth = 0;
  TColor m_clAllSeparationLineColor = c_clDefault;
  std::int32_t m_nAccSeparationLineWidth = 1;
  TColor m_clAccSeparationLineColor = c_clDefault;
  // While nothing is stored under "ColorLineByStatus", a first load leaves this off.
  bool m_bColorLineByStatus = false;
};

}  // namespace velmar
