#include "sandbox/scripted_server.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

namespace velmar::sandbox {
namespace {

[[noreturn]] void Fail(std::source_location where, std::string_view expected, std::string_view received) {
  throw EWireError(
      fmt::format("\n{}:{}:\n  expected: {}\n  received: {}\n", where.file_name(), where.line(), expected, received));
}

std::string FrameOfId(int id) { return fmt::format("a frame of id {}", id); }

}  // namespace

void TScriptedPeer::Ignore(std::initializer_list<std::uint8_t> ids) {
  for (const std::uint8_t id : ids) m_IgnoredIds.set(id);
}

TBytes TScriptedPeer::Next(std::optional<std::uint8_t> wantedId, std::string_view expected, TWhere where) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    std::optional<TBytes> frame;
    try {
      frame = m_Connection->Receive(
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    } catch (const EWireError& error) {
      Fail(where, expected, error.what());
    }
    if (!frame) {
      Fail(
          where, expected,
          fmt::format("{} [{}]", ToHex(m_Connection->PendingBytes()), m_Connection->HasEnded() ? "closed" : "silence"));
    }
    if ((*frame)[1] == wantedId || !m_IgnoredIds[(*frame)[1]]) return *frame;
  }
}

TBytes TScriptedPeer::Receive(TWhere where) { return Next(std::nullopt, "a frame", where); }

TBytes TScriptedPeer::ExpectId(std::uint8_t id, TWhere where) {
  TBytes frame = Next(id, FrameOfId(id), where);
  if (frame[1] != id) Fail(where, FrameOfId(id), ToHex(frame));
  return frame;
}

void TScriptedPeer::Expect(const TBytes& frame, TWhere where) {
  const TBytes received = Next(frame.at(1), ToHex(frame), where);
  if (received == frame) return;
  const auto offset = std::ranges::mismatch(frame, received).in1 - frame.begin();
  Fail(where, ToHex(frame), fmt::format("{}\n  first difference at offset {}", ToHex(received), offset));
}

TBytes TScriptedPeer::SkipTo(std::uint8_t id, TWhere where) {
  TScriptedPeer skipping(m_Connection);
  skipping.m_IgnoredIds.set();
  return skipping.ExpectId(id, where);
}

std::vector<TBytes> TScriptedPeer::ExpectClosed(TWhere where) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  std::vector<TBytes> frames;
  while (auto frame = m_Connection->Receive(kPatience)) {
    if (std::chrono::steady_clock::now() > deadline) Fail(where, "the end of the connection", ToHex(*frame));
    if (!m_IgnoredIds[(*frame)[1]]) frames.push_back(std::move(*frame));
  }
  if (!m_Connection->HasEnded()) Fail(where, "the end of the connection", "[silence]");
  return frames;
}

void TScriptedPeer::Send(const TBytes& bytes) { m_Connection->Send(bytes); }

void TScriptedPeer::SendSplit(const TBytes& bytes, const std::vector<std::size_t>& cuts) {
  std::size_t start = 0;
  for (const std::size_t cut : cuts) {
    if (cut < start || cut > bytes.size()) throw EWireError(fmt::format("Cannot cut at {}: {}", cut, ToHex(bytes)));
    m_Connection->Send(TByteSpan(bytes).subspan(start, cut - start));
    Stall(std::chrono::milliseconds(1));  // gives the other end a chance to see the piece alone
    start = cut;
  }
  m_Connection->Send(TByteSpan(bytes).subspan(start));
}

void TScriptedPeer::SendByteByByte(const TBytes& bytes) {
  std::vector<std::size_t> cuts(bytes.size());
  std::iota(cuts.begin(), cuts.end(), 1);
  SendSplit(bytes, cuts);
}

void TScriptedPeer::Stall(std::chrono::milliseconds duration) const { std::this_thread::sleep_for(duration); }

TScriptedServer::TScriptedServer(TFrameRule rule, const std::optional<TIdentity>& identity)
    : m_Listener(rule, identity, [this](const std::shared_ptr<TConnection>& connection) {
        const std::lock_guard lock(m_Lock);
        m_lstWaiting.push_back(connection);
        m_Arrived.notify_all();
      }) {}

TScriptedPeer TScriptedServer::Accept(std::source_location where) {
  std::unique_lock lock(m_Lock);
  if (!m_Arrived.wait_for(lock, kPatience, [&] { return !m_lstWaiting.empty(); })) Fail(where, "a connection", "none");
  TScriptedPeer peer(std::move(m_lstWaiting.front()));
  m_lstWaiting.pop_front();
  return peer;
}

}  // namespace velmar::sandbox
