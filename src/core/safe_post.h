// How the library posts between its threads; usable from any of them. A post that the receiver refuses is not lost: it
// waits, with everything posted to that thread after it, and is tried again in order every 100 ms.
//
//   SafePostMessage(g_LoginManagerHandle, WM_LOGIN_RESULT, std::move(result));    // see TMessage for payloads
#pragma once

#include <cstdint>
#include <string>

#include "core/messages.h"
#include "platform/message.h"

namespace velmar {

class TReceiverAddress;

// A post to no receiver is logged and dropped. With `bCanSleep` the caller pauses for 500 ms when its message had to
// wait, which keeps a bulk producer from running far ahead.
void SafePost(TReceiver receiver, TMessage message, bool bCanSleep = false);
// The same to a receiver that was looked up before (platform/message_loop.h), for a sender that posts to it often.
// While no thread has messages waiting, the post takes no lock of this layer.
void SafePost(const TReceiverAddress& address, TMessage message, bool bCanSleep = false);

template <class... Values>
void SafePostMessage(TWindowHandle window, TMessageID id, Values&&... payload) {
  SafePost(window, TMessage(id, std::forward<Values>(payload)...));
}

template <class... Values>
void SafePostThreadMessage(TThreadID thread, TMessageID id, Values&&... payload) {
  SafePost(thread, TMessage(id, std::forward<Values>(payload)...));
}

// The payload of the report that a message could not be delivered.
struct TCriticalErrorMsgDescription {
  TWindowHandle aHandle = NoWindow;
  TThreadID nThreadID = 0;
  TMessageID nNextMsg = 0;
  TMessageID nLastMainMsg = 0;
  TMessageID nLastDataLoaderMsg = 0;
  TMessageID nLastCalcDataLoaderMsg = 0;
  TMessageID nLastCalcDaemonMsg = 0;
  TMessageID nLastTradingRoomMsg = 0;
  std::int32_t nLastSysErrCode = 0;  // a TPostResult; 0 when the message only queued up behind older ones
  std::int32_t nCountPending = 0;
  std::string strLastMsgSend;
};

// Where those reports go.
void SetCriticalErrorHandle(TWindowHandle window, TMessageID id);

// The well-known receivers, whose last messages the diagnostics show by name.
void SetSafeMessageMainHandle(TWindowHandle dataLoader);
void SetSafeMessageCalcHandle(TWindowHandle calcDataLoader);
void SetSafeMessageCalcThread(TThreadID calcDaemon);

// Registers of the receivers whose messages must not be dropped. Posting treats all receivers alike.
void AddThreadToDropBlacklist(TThreadID thread);
void AddHandleToDropBlacklist(TWindowHandle window);
void RemoveHandleFromDropBlacklist(TWindowHandle window);

// Ends a run: destroys the messages that still wait and forgets every registration.
void ResetSafePosting();

// How many posts of the process have gone the locked way: those made while a queue of refused messages stood for some
// thread, and those that their receiver refused. The others take no lock of this layer.
std::uint64_t LockedPostCount();

}  // namespace velmar
