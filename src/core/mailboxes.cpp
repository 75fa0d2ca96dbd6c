#include "core/mailboxes.h"

#include "core/safe_post.h"

namespace velmar {

TPublishedWindow::TPublishedWindow(TWindowMailbox& mailbox, TMessageHandler handler, TPostObserver onPost)
    : m_Mailbox(mailbox), m_Window(std::move(handler), std::move(onPost)) {
  AddHandleToDropBlacklist(Handle());
  m_Mailbox = Handle();
}

TPublishedWindow::~TPublishedWindow() {
  // A successor may have published its own window already.
  TWindowHandle own = Handle();
  m_Mailbox.compare_exchange_strong(own, NoWindow);
  RemoveHandleFromDropBlacklist(Handle());
}

}  // namespace velmar
