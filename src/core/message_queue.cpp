/*
 * Decides when a receiver is woken for the items waiting in a container. A send into an empty
 * container posts the message id at once, at the end of the sender's message or when a timer
 * fires, and later sends mostly rely on that wake-up. While m_bDraining is set FinishSend posts
 * nothing, and Resend then wakes the receiver for what is left.
 */
#include "core/message_queue.h"

#include "core/safe_post.h"
#include "logging/silent_error.h"
#include "platform/message_loop.h"

namespace velmar {
namespace {

void ReportFailure(TErrorSender sender, std::string_view failure, TMessageID id) {
  TExceptionObject::SilentException(sender, std::string(failure) + GetWindowMessageName(id));
}

}  // namespace

TMessageHandlerBase::TMessageHandlerBase(TReceiver receiver, TMessageID id, std::string timerName)
    : m_Receiver(receiver),
      m_MsgID(id),
      m_Timer(TVelmarTimer::Disabled(std::move(timerName), 0, [this] { OnWakeUpTimer(); })) {}

// SendOnTimer leaves the timer on a sender's thread, where it may be firing right now.
TMessageHandlerBase::~TMessageHandlerBase() { m_Timer.DisableAndWait(); }

// Ends the drain: items that FinishSend added meanwhile have no wake-up of their own, so one is
// posted now, or by the timer after nTimeout. False means that nothing waits.
bool TMessageHandlerBase::Resend(std::uint32_t nTimeout) {
  const auto lock = Lock();
  m_bDraining = false;
  if (!m_bHasData) return false;
  if (nTimeout == 0) {
    PostWakeUp(Address());
  } else {
    m_Timer.SetInterval(nTimeout);
    m_Timer.SetEnabled(true);
  }
  return true;
}

void TMessageHandlerBase::ReportIfNoReceiver(std::string_view failure) const {
  if (m_Receiver.IsNone()) ReportFailure(this, failure, m_MsgID);
}

void TMessageHandlerBase::FinishSend(std::unique_lock<TBriefLock>& lock, bool wasEmpty, std::string_view failure,
                                     std::size_t waiting) {
  m_bHasData = true;
  // A wake-up that waits for the end of the sender's message is brought forward by a full batch.
  const bool batchFull = m_bWakeAtMessageEnd && waiting == c_nMessageEndBatch;
  // The batch test is an equality, so the item that brings the count to c_nMessageEndBatch posts
  // early and the next one returns here.
  if (!(wasEmpty || batchFull) || m_bDraining || m_Timer.Enabled()) return;
  // Copied, because a receiver that was awake anyway may take the item and destroy the container at once.
  const TReceiver receiver = m_Receiver;
  const TMessageID id = m_MsgID;
  if (m_bWakeAtMessageEnd && !batchFull) {
    lock.unlock();
    if (id == WM_NULL) return ReportFailure(this, failure, id);
    return PostAtMessageEnd(receiver, id,
                            [](TReceiver later, TMessageID wakeUp) { SafePost(later, TMessage(wakeUp)); });
  }
  const auto address = Address();
  lock.unlock();
  if (id == WM_NULL) return ReportFailure(this, failure, id);
  if (address) return SafePost(*address, TMessage(id));
  SafePost(receiver, TMessage(id));
}

// A first item with 500 starts the timer; a second with 500 adds nothing; a third with 0 stops the
// timer and posts at once.
void TMessageHandlerBase::FinishSendOnTimer(bool wasEmpty, std::uint32_t nTimeout) {
  m_bHasData = true;
  if (wasEmpty && nTimeout == 0) {
    PostWakeUp(Address());
  } else if (wasEmpty && !m_Timer.Enabled()) {
    m_Timer.Restart(nTimeout);
  } else if (nTimeout == 0 && m_Timer.Enabled()) {
    m_Timer.SetEnabled(false);
    PostWakeUp(Address());
  }
}

// Called with the lock held, as it fills m_pAddress. A failed look-up is not kept: the next call
// tries again, and meanwhile posts go by the receiver itself.
std::shared_ptr<const TReceiverAddress> TMessageHandlerBase::Address() {
  if (m_pAddress || m_Receiver.IsNone()) return m_pAddress;
  if (TReceiverAddress found(m_Receiver); found.Found()) m_pAddress = std::make_shared<const TReceiverAddress>(found);
  return m_pAddress;
}

void TMessageHandlerBase::PostWakeUp(const std::shared_ptr<const TReceiverAddress>& address) const {
  if (address) return SafePost(*address, TMessage(m_MsgID));
  SafePost(m_Receiver, TMessage(m_MsgID));
}

void TMessageHandlerBase::OnWakeUpTimer() {
  std::shared_ptr<const TReceiverAddress> address;
  {
    const std::lock_guard lock(m_csMutex);
    // The timer fires once per start: left enabled, it would make FinishSend hold back later
    // wake-ups.
    m_Timer.SetEnabled(false);
    address = Address();
  }
  PostWakeUp(address);
}

void detail::WakeQueueReceiver(TReceiver receiver, TMessageID id) {
  if (receiver.IsNone()) return ReportFailure(nullptr, "AddMessageToQueue Failed : ", id);
  SafePost(receiver, TMessage(id));
}

}  // namespace velmar
