// The Info server (TLS): it logs the user in and keeps the client's reference files and server lists current.
// Requests of the services that it lacks (news, shop, chat and so on) are recorded and left unanswered.
#pragma once

#include "sandbox/frame_server.h"

namespace velmar::sandbox {

class TInfoServer final : public TFrameServer {
 public:
  // The ids of what clients send.
  enum TRequest : std::uint8_t {
    rqAlive = 0,
    rqCloseReason = 2,
    rqAck = 3,
    rqAgents = 6,
    rqServerList = 9,
    rqHolidays = 10,
    rqLogin = 13,
    rqTimeZones = 27,
    rqMarketHours = 28,
    rqToken = 35,
  };

  TInfoServer(TVenue& venue, const TIdentity& identity);
  ~TInfoServer() override { Stop(); }

  // The list, one server a line, for clients that ask from now on. Of a service without one they are told that the
  // list they hold is current.
  void PublishServerList(TServiceCode service, const std::vector<std::string>& lines);

 private:
  struct TServerList {
    TServerTime Version;
    std::string strText;
  };

  void Handle(TSession& session, const TBytes& frame) override;
  TBytes HardLogoutFrame(const TFields& body) const override;

  void HandleLogin(TSession& session, TFieldReader& in);
  void HandleFileRequest(const TSession& session, std::uint8_t id, TFieldReader& in) const;
  void HandleServerListRequest(const TSession& session, TFieldReader& in) const;

  std::map<TServiceCode, TServerList> m_dctServerLists;
};

}  // namespace velmar::sandbox
