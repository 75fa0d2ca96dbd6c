// The library's wish that the machine stay awake. The start-up sequencer owns one and uses it on the connector thread.
#pragma once

namespace velmar {

// Linux keeps no such state for a thread, and suspending is the host's business, so the wish is only recorded.
bool ThreadRequiresSystem();

class TSystemCritical {
 public:
  TSystemCritical() = default;
  TSystemCritical(const TSystemCritical&) = delete;
  TSystemCritical& operator=(const TSystemCritical&) = delete;
  // Withdraws the wish.
  virtual ~TSystemCritical();

  bool IsCritical() const { return m_bIsCritical; }
  // Only a change is applied.
  void SetIsCritical(bool value);

 protected:
  // Sets the calling thread's state.
  virtual void ApplyCritical(bool value);

 private:
  bool m_bIsCritical = false;
};

}  // namespace velmar
