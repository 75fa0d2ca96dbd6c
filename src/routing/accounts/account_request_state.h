// Where an account or sub-account stands with its broker, for the account that owns this concern: whether the server
// lists it (valid) or it waits to be confirmed (pending), and whether its data may be and has been requested, the back
// office's included. The broker and the routing manager write it as the account lists come in. Connector thread.
#pragma once

namespace velmar {

class TAccountRequestState {
 public:
  TAccountRequestState() = default;
  TAccountRequestState(const TAccountRequestState&) = delete;
  TAccountRequestState& operator=(const TAccountRequestState&) = delete;

  bool CanRequestData() const { return m_bCanRequestData; }
  void SetCanRequestData(bool Value) { m_bCanRequestData = Value; }
  bool HasRequestedData() const { return m_bHasRequestedData; }
  void SetHasRequestedData(bool Value) { m_bHasRequestedData = Value; }
  bool HasRequestBackOffice() const { return m_bHasRequestBackOffice; }
  void SetHasRequestBackOffice(bool Value) { m_bHasRequestBackOffice = Value; }
  bool IsValid() const { return m_bIsValid; }
  void SetIsValid(bool Value) { m_bIsValid = Value; }
  bool IsPending() const { return m_bIsPending; }
  void SetIsPending(bool Value) { m_bIsPending = Value; }

 private:
  bool m_bCanRequestData = false;
  bool m_bHasRequestedData = false;
  bool m_bHasRequestBackOffice = false;
  bool m_bIsValid = false;
  bool m_bIsPending = false;
};

}  // namespace velmar
