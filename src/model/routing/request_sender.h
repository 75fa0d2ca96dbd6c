// Marks a component that can name itself as the sender of a routing request. Requests only borrow the pointer, and
// those of the host carry none.
#pragma once

namespace velmar {

class IRequestSender {
 protected:
  ~IRequestSender() = default;
};

}  // namespace velmar
