// What the wallet manager keeps on each wallet as it creates, lists and updates it: the execution status, whether the
// wallet is still valid, which message of the user created it, whether it came from this license, whether its status
// was sent by its strategy, and whether the server has sent its positions since. Part of the wallet that owns it, on
// the connector thread.
#pragma once

#include <cstdint>

namespace velmar {

class TWalletManagerFlags {
 public:
  // nReceivedMsgID is the message of the record that created the wallet; bFirstAfterCreate is set for a wallet read
  // back from the wallet file.
  TWalletManagerFlags(std::int64_t nReceivedMsgID, bool bFirstAfterCreate)
      : m_nReceivedMsgID(nReceivedMsgID), m_bFirstAfterCreate(bFirstAfterCreate) {}
  TWalletManagerFlags(const TWalletManagerFlags&) = delete;
  TWalletManagerFlags& operator=(const TWalletManagerFlags&) = delete;

  std::uint8_t ExecutionStatus() const { return m_wesStatus; }
  void SetExecutionStatus(std::uint8_t Value) { m_wesStatus = Value; }
  bool IsValid() const { return m_bIsValid; }
  void SetIsValid(bool Value) { m_bIsValid = Value; }
  std::int64_t ReceivedMsgID() const { return m_nReceivedMsgID; }
  void SetReceivedMsgID(std::int64_t Value) { m_nReceivedMsgID = Value; }
  bool FromThisLicense() const { return m_bFromThisLicense; }
  void SetFromThisLicense(bool Value) { m_bFromThisLicense = Value; }
  bool SentStatusByStrategy() const { return m_bSentStatusByStrategy; }
  void SetSentStatusByStrategy(bool Value) { m_bSentStatusByStrategy = Value; }
  // Read from the file and not yet in a full list.
  bool FirstAfterCreate() const { return m_bFirstAfterCreate; }
  void SetFirstAfterCreate(bool Value) { m_bFirstAfterCreate = Value; }

  // What the server has sent of the wallet's positions.
  bool UpdatedOpenPosition() const { return m_bUpdatedOpenPosition; }
  void RcvdFromServer() { m_bUpdatedOpenPosition = true; }
  bool UpdatedFullPosition() const { return m_bHasUpdatedFullPosition; }
  void SetUpdatedFullPosition(bool Value) { m_bHasUpdatedFullPosition = Value; }

 private:
  std::uint8_t m_wesStatus = 0;
  bool m_bIsValid = true;
  bool m_bUpdatedOpenPosition = false;
  std::int64_t m_nReceivedMsgID = -1;
  bool m_bFirstAfterCreate = false;
  bool m_bFromThisLicense = true;
  bool m_bSentStatusByStrategy = false;
  bool m_bHasUpdatedFullPosition = false;
};

}  // namespace velmar
