// A server that a test plays itself, on its own thread, one line per frame:
//
//   TScriptedServer server(LengthPrefixed, authority.Issue());  // without an identity: plain TCP
//   ... point the client at server.Port() ...
//   TScriptedPeer client = server.Accept();
//   client.Ignore({0});                                         // heartbeats
//   client.Expect(Frame(35, TFields().U16(1)));
//   client.SendSplit(Frame(17, TFields().U8(7).U8(5)), {3});
//   client.Drop();
//
// A failed expectation throws EWireError, which ends the test and prints both frames.
#pragma once

#include <bitset>
#include <condition_variable>
#include <deque>
#include <source_location>

#include "sandbox/listener.h"

namespace velmar::sandbox {

// It reads only when asked to, and says nothing unless told to: a script stalls by not going on.
class TScriptedPeer {
 public:
  using TWhere = std::source_location;

  explicit TScriptedPeer(std::shared_ptr<TConnection> connection) : m_Connection(std::move(connection)) {}

  // From now on frames of these ids are passed over, except by a step that asks for that id.
  void Ignore(std::initializer_list<std::uint8_t> ids);

  // The next frame, whatever it is.
  TBytes Receive(TWhere where = TWhere::current());
  // The next frame, which must have this id.
  TBytes ExpectId(std::uint8_t id, TWhere where = TWhere::current());
  // The next frame must be exactly this one.
  void Expect(const TBytes& frame, TWhere where = TWhere::current());
  // Passes over frames until one has this id.
  TBytes SkipTo(std::uint8_t id, TWhere where = TWhere::current());
  // Passes over frames until the other end closes the connection, and returns them.
  std::vector<TBytes> ExpectClosed(TWhere where = TWhere::current());

  void Send(const TBytes& bytes);
  // In pieces that end at these offsets, each a TCP segment or TLS record of its own. The other end may still read
  // several at once; to be sure that it does not, Send one piece and wait for its effect.
  void SendSplit(const TBytes& bytes, const std::vector<std::size_t>& cuts);
  void SendByteByByte(const TBytes& bytes);
  // Neither reads nor writes for this long.
  void Stall(std::chrono::milliseconds duration) const;

  void Close() { m_Connection->Close(); }
  // With a TCP reset, which may lose what was just sent.
  void Drop() { m_Connection->Drop(); }

 private:
  TBytes Next(std::optional<std::uint8_t> wantedId, std::string_view expected, TWhere where);

  std::shared_ptr<TConnection> m_Connection;
  std::bitset<256> m_IgnoredIds;
};

class TScriptedServer {
 public:
  // The rule cuts what the client sends into frames. Connections and TLS handshakes succeed without the test's help.
  explicit TScriptedServer(TFrameRule rule = LengthPrefixed, const std::optional<TIdentity>& identity = std::nullopt);

  int Port() const { return m_Listener.Port(); }
  int ConnectionCount() const { return m_Listener.ConnectionCount(); }
  // Waits for the next connection, which stays open as long as the returned peer lives.
  TScriptedPeer Accept(std::source_location where = std::source_location::current());

 private:
  std::mutex m_Lock;
  std::condition_variable m_Arrived;
  std::deque<std::shared_ptr<TConnection>> m_lstWaiting;
  TListener m_Listener;
};

}  // namespace velmar::sandbox
