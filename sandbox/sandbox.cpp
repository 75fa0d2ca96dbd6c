#include "sandbox/sandbox.h"

namespace velmar::sandbox {

TSandbox::TSandbox(const TSandboxOptions& options)
    : m_Setup(options.Folder, m_Authority.Certificate()),
      m_Venue(options.User, TServerClock(options.StartTime, options.bClockStandsStill), options.OnFault,
              options.HeartbeatTicks),
      m_Info(m_Venue, m_Authority.Issue()),
      m_Zephel(m_Venue, options.Instruments),
      m_Krovan(m_Venue, m_Authority.Issue(), m_Zephel, options.Accounts) {
  m_Setup.WriteServerList(TServiceCode::scInfo, m_Info.Port());
  m_Setup.WriteServerList(TServiceCode::scZephel, m_Zephel.Port());
  m_Setup.WriteServerList(TServiceCode::scKrovan, m_Krovan.Port());
}

}  // namespace velmar::sandbox
