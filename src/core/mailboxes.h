// The published addresses through which a lower layer posts to a higher one, from any thread:
//
//   SafePostMessage(g_ReplayManagerHandle, WM_REPLAY_REQUEST_TIMER);
//
// Each is none until its owner exists, and is cleared when the owner goes. A post to none is logged and dropped.
#pragma once

#include <atomic>

#include "platform/message_loop.h"

namespace velmar {

using TWindowMailbox = std::atomic<TWindowHandle>;
using TThreadMailbox = std::atomic<TThreadID>;

inline constinit TThreadMailbox g_nConnectorThreadID;
inline constinit TThreadMailbox g_CalcDaemonThreadID;
inline constinit TThreadMailbox g_ExceptionThreadID;
inline constinit TThreadMailbox g_FilesThreadID;
inline constinit TThreadMailbox g_UpdateThreadID;

// Session and services.
inline constinit TWindowMailbox g_LoginManagerHandle;
inline constinit TWindowMailbox g_AccountManagerHandle;
inline constinit TWindowMailbox g_ClockManagerHandle;
inline constinit TWindowMailbox g_DataFeedManagerHandle;
inline constinit TWindowMailbox g_FilesManagerHandle;
inline constinit TWindowMailbox g_LogRequestManagerHandle;
inline constinit TWindowMailbox g_QvlDataManagerHandle;
inline constinit TWindowMailbox g_CalcQvlDataManagerHandle;

// Market data.
inline constinit TWindowMailbox g_AgentSummaryManagerHandle;
inline constinit TWindowMailbox g_AssetRankingServiceHandle;
inline constinit TWindowMailbox g_ExchangeIndexServiceHandle;
inline constinit TWindowMailbox g_PlayerTradeManagerHandle;
inline constinit TWindowMailbox g_ReplayManagerHandle;
inline constinit TWindowMailbox g_SecurityListManagerHandle;

// Routing.
inline constinit TWindowMailbox g_RoutingManagerHandle;
inline constinit TWindowMailbox g_AlgoritmosManagerHandle;
inline constinit TWindowMailbox g_WalletManagerHandle;
inline constinit TWindowMailbox g_MultiAccountManagementHandle;

// Receivers of a desktop front end. The library creates none of them; a test may, to see what a decoder posts.
inline constinit TWindowMailbox g_LoginWindowHandle;
inline constinit TWindowMailbox g_ProfileManagerHandle;
inline constinit TWindowMailbox g_NewsManagerHandle;
inline constinit TWindowMailbox g_CalendarManagerHandle;
inline constinit TWindowMailbox g_InsiderInformationManagerHandle;
inline constinit TWindowMailbox g_AssistantWindowHandle;
inline constinit TWindowMailbox g_ApiResultsWindowHandle;
inline constinit TWindowMailbox g_CopySubAccountWindowHandle;
inline constinit TWindowMailbox g_EquitiesManagerHandle;
inline constinit TWindowMailbox g_TrevaneRankingHandle;
inline constinit TWindowMailbox g_ExchangeRankingHandle;
inline constinit TWindowMailbox g_IVRankWindowHandle;
inline constinit TWindowMailbox g_AlarmManager;
// The window of the host's chat channel manager, for threads other than the Info client thread, which alone asks the
// manager for it: none until it has.
inline constinit TWindowMailbox g_ChatChannelManagerHandle;

// There is never a main window.
inline constexpr TWindowHandle MainWindowHandle = NoWindow;

// A manager's hidden window: for as long as it lives it is in its mailbox and on the drop blacklist.
class TPublishedWindow {
 public:
  // `onPost` as for TMessageWindow.
  TPublishedWindow(TWindowMailbox& mailbox, TMessageHandler handler, TPostObserver onPost = {});
  ~TPublishedWindow();

  TWindowHandle Handle() const { return m_Window.Handle(); }

 private:
  TWindowMailbox& m_Mailbox;
  TMessageWindow m_Window;
};

}  // namespace velmar
