// The values that the routing side keeps beside the preferences for the session, none of them stored: whether the
// routing password has expired and was alerted, whether the login message and the first status form are still to
// show, whether an office or manager account was seen, and how the brokerage is to be taken again.
#pragma once

namespace velmar {

class TRotSessionValues {
 public:
  bool PasswordExpired() const { return m_bPasswordExpired; }
  void SetPasswordExpired(bool value) { m_bPasswordExpired = value; }
  bool PasswordAlerted() const { return m_bPasswordAlerted; }
  void SetPasswordAlerted(bool value) { m_bPasswordAlerted = value; }
  bool ShowLoginMessage() const { return m_bShowLoginMessage; }  // set once an order was sent
  void SetShowLoginMessage(bool value) { m_bShowLoginMessage = value; }
  bool FirstStatusFormShow() const { return m_bFirstStatusFormShow; }
  void SetFirstStatusFormShow(bool value) { m_bFirstStatusFormShow = value; }
  bool HasOfficeOrManagerAccount() const { return m_bHasOfficeOrManagerAccount; }
  void SetHasOfficeOrManagerAccount(bool value) { m_bHasOfficeOrManagerAccount = value; }
  bool ForceBrokerageClean() const { return m_bForceBrokerageClean; }
  void SetForceBrokerageClean(bool value) { m_bForceBrokerageClean = value; }
  bool ReloadBrokerageFromReg() const { return m_bReloadBrokerageFromReg; }
  void SetReloadBrokerageFromReg(bool value) { m_bReloadBrokerageFromReg = value; }

 private:
  bool m_bPasswordExpired = false;
  bool m_bPasswordAlerted = true;
  bool m_bShowLoginMessage = false;
  bool m_bFirstStatusFormShow = true;
  bool m_bHasOfficeOrManagerAccount = false;
  bool m_bForceBrokerageClean = false;
  bool m_bReloadBrokerageFromReg = false;
};

}  // namespace velmar
