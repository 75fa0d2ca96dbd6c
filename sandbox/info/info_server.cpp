#include "sandbox/info/info_server.h"

#include <fmt/format.h>

#include "sandbox/info/reference_files.h"

namespace velmar::sandbox {
namespace {

enum TReply : std::uint8_t {
  rpLoginResult = 1,
  rpLogout = 2,
  rpAck = 3,
  rpAgents = 5,
  rpTimeZones = 7,
  rpServerList = 8,
  rpHolidays = 9,
  rpMarketHours = 20,
  rpToken = 33,
  rpHardLogout = 41,
  rpServerListCurrent = 43,
};

constexpr std::uint8_t kLoginVersion = 19;
constexpr std::uint8_t kSamlLogin = 108;
constexpr std::int32_t kSha1Upper = 1;
constexpr std::uint16_t kNewMarketHours = 1;

struct TLoginRequest {
  TCredentials Credentials;
  std::int32_t nHashType = 0;
};

TLoginRequest ReadLogin(TFieldReader& in) {
  if (in.U8() != kLoginVersion) throw EWireError("Unknown login version");
  in.Text16();          // reserved
  in.Text16();          // reserved
  in.Skip(4).Text16();  // client version, reserved
  in.Text16();          // computer
  in.Skip(2);           // product, language
  if (TServiceCode{in.U8()} != TServiceCode::scInfo) throw EWireError("A login for another service");
  in.Skip(1);  // hard login
  TLoginRequest request{{in.U8(), in.Text16(), in.Text16()}};
  in.Text8();           // MAC address
  in.Skip(6).Text8();   // platform, family, process, PIN
  in.Skip(1).Text16();  // resend PIN, an empty text
  if (request.Credentials.nKind == kSamlLogin) in.Text16();
  request.nHashType = in.Skip(1).I32();
  in.Text16();  // hash parameter
  if (!in.AtEnd()) throw EWireError("Bytes after the last field of a login");
  return request;
}

TFields LoginResultHead(TLoginCode code, std::string_view message) {
  return TFields().U8(static_cast<std::uint8_t>(code)).Text16(message).U16(0).U16(0).Text16("");
}

TFields LoginGrants(const TVenue& venue) {
  TFields out;
  out.Text16("").Zeros(12).Text16("");  // reserved
  out.Text16(venue.Token()).U8(kCurrencyReal).U16(std::size(kExchanges));
  for (const TExchange& exchange : kExchanges) out.I32(6).U8(exchange.cCode).U8(1);  // size, code, real-time feed
  return out.Double(ToDateTime(StartOfDay(venue.Now()) + std::chrono::days(365)));   // when the password expires
}

struct TChunk {
  bool bLast;
  TBytes Stream;

  TFields Sized() const { return TFields().U16(Stream.size()).Raw(Stream); }
};

// Small, so that even the sandbox's short files make a client assemble them.
std::vector<TChunk> Chunks(std::string_view text) {
  constexpr std::size_t kChunkSize = 128;
  std::vector<TChunk> chunks;
  for (std::size_t start = 0; start < text.size(); start += kChunkSize) {
    chunks.push_back(
        {start + kChunkSize >= text.size(), Deflate(TFields().Raw(text.substr(start, kChunkSize)).Bytes())});
  }
  return chunks;
}

// The frames of a file, back to back.
TBytes FileFrames(TReply id, std::string_view text, const TFields& lastTail = {}) {
  TFields frames;
  for (const TChunk& chunk : Chunks(text)) {
    frames.Raw(Frame(id, TFields().U8(chunk.bLast).Append(chunk.Sized()).Append(chunk.bLast ? lastTail : TFields())));
  }
  return frames.Bytes();
}

TBytes MarketHoursFrames(char exchange) {
  TFields frames;
  for (const TChunk& chunk : Chunks(MarketHoursFile())) {
    frames.Raw(Frame(rpMarketHours,
                     TFields().U8(chunk.bLast).Text16({&exchange, 1}).Append(chunk.Sized()).U16(kNewMarketHours)));
  }
  return frames.Bytes();
}

bool IsOutdated(double version) { return FromDateTime(version) < ReferenceFilesVersion(); }

}  // namespace

TInfoServer::TInfoServer(TVenue& venue, const TIdentity& identity) : TFrameServer(venue, "Info") {
  Start(LengthPrefixed, identity);
}

void TInfoServer::PublishServerList(TServiceCode service, const std::vector<std::string>& lines) {
  const auto lock = m_Venue.Lock();
  TServerList& list = m_dctServerLists[service];
  list.Version = std::max(m_Venue.Now(), list.Version + std::chrono::milliseconds(1));
  list.strText = fmt::format("//{}\r\n{}", VersionText(list.Version), fmt::join(lines, "\r\n"));
}

void TInfoServer::Handle(TSession& session, const TBytes& frame) {
  TFieldReader in = ReadBody(frame);
  switch (frame[1]) {
    case rqLogin: return HandleLogin(session, in);
    case rqAlive: return session.Send(Heartbeat());
    case rqAck: return session.Send(Frame(rpAck, TFields().Double(in.Double())));
    case rqCloseReason: return session.Send(Frame(rpLogout, TFields().U8(in.U8())));
  }
  if (!session.bLogged) return;
  switch (frame[1]) {
    case rqToken: return session.Send(Frame(rpToken, TFields().U8(0).U8(0).Text16("").Text16(m_Venue.Token())));
    case rqServerList: return HandleServerListRequest(session, in);
    default: return HandleFileRequest(session, frame[1], in);
  }
}

TBytes TInfoServer::HardLogoutFrame(const TFields& body) const { return Frame(rpHardLogout, body); }

void TInfoServer::HandleLogin(TSession& session, TFieldReader& in) {
  const TLoginRequest request = ReadLogin(in);
  if (request.nHashType != kSha1Upper) {
    return session.Send(Frame(rpLoginResult, LoginResultHead(TLoginCode::lcWrongAlgo, "").I32(kSha1Upper).Text16("")));
  }
  const TLoginCode code = LogIn(session, request.Credentials);
  session.Send(Frame(rpLoginResult, session.bLogged ? LoginResultHead(code, "").Append(LoginGrants(m_Venue))
                                                    : LoginResultHead(code, "Login refused")));
}

// A client that holds the current file gets no answer.
void TInfoServer::HandleFileRequest(const TSession& session, std::uint8_t id, TFieldReader& in) const {
  if (id == rqAgents && IsOutdated(in.Double())) {
    session.Send(FileFrames(rpAgents, AgentsFile(), TFields().Text16(Md5Text(AgentsFile()))));
  } else if (id == rqHolidays && IsOutdated(in.Double())) {
    session.Send(FileFrames(rpHolidays, HolidaysFile()));
  } else if (id == rqTimeZones && in.I32() < kTimeZonesVersion) {
    session.Send(FileFrames(rpTimeZones, TimeZonesFile()));
  } else if (id == rqMarketHours && IsOutdated(in.Double())) {
    const char exchange = static_cast<char>(in.Skip(2).U8());
    if (in.U16() == kNewMarketHours) session.Send(MarketHoursFrames(exchange));
  }
}

void TInfoServer::HandleServerListRequest(const TSession& session, TFieldReader& in) const {
  const std::uint8_t service = in.U8();
  const double version = in.Double();
  const std::string region = in.Text16();
  const auto list = m_dctServerLists.find(TServiceCode{service});
  if (list == m_dctServerLists.end() || list->second.Version == FromDateTime(version)) {
    return session.Send(Frame(rpServerListCurrent, TFields().U8(0).U8(service).Double(version).Text16(region)));
  }
  for (const TChunk& chunk : Chunks(list->second.strText)) {
    session.Send(Frame(rpServerList, TFields().U8(service).U16(chunk.Stream.size()).U8(chunk.bLast).Raw(chunk.Stream)));
  }
}

}  // namespace velmar::sandbox
