// Satisfaction surveys and live-video notices. The library has no window to show them in, so what arrives is checked
// and logged, and goes no further.

#include <fmt/format.h>

#include "core/globals.h"
#include "core/guarded.h"
#include "hub/info/info_client_processor.h"
#include "logging/silent_error.h"
#include "platform/text.h"
#include "platform/time_zone.h"

namespace velmar {
namespace {

constexpr std::uint8_t c_nNpsToggleVersion = 2;
constexpr std::uint8_t c_nSurveyDeliveryVersion = 3;
constexpr std::uint8_t c_nSurveyPayloadVersion = 1;

const char* SentText(bool sent) { return sent ? "Sent" : "Not Sent"; }

TDateTime ServerTimeAsUtc() {
  const auto now = GetServerDateTime();
  return IncSecond(now, -LocalTimeZone().GetUtcOffsetInSeconds(now));
}

void WriteAnswer(TByteWriter& out, const TSurveyAnswer& answer) {
  out.Int64(answer.nQuestionID);
  out.Write(answer.eType);
  if (answer.eType == TSurveyAnswerType::satText) out.Text(answer.strAnswer, Utf8Str16);
  if (answer.eType == TSurveyAnswerType::satBoolean) out.Boolean(answer.bAnswer);
}

// What follows a survey's id: its description, and the questions of this packet.
void ReadSurveyPacket(TByteReader& in, TSurvey& packet) {
  packet.strName = in.Text(Utf8Str16);
  packet.strDescription = in.Text(Utf8Str16);
  packet.stSurveyType = in.Byte();
  packet.nTotalQuestions = in.Word();
  for (auto count = in.Word(); count > 0; --count) {
    packet.arQuestions.push_back({.nQuestionID = in.Int64(),
                                  .nOrder = in.Int16(),
                                  .eType = in.Read<TSurveyAnswerType>(),
                                  .strQuestion = in.Text(Utf8Str16)});
  }
}

TVideoThumbnail ReadThumbnail(TByteReader& in) {
  return {.strUrl = in.Text(Str16),
          .nHeight = static_cast<std::uint8_t>(in.UInt32()),
          .nWidth = static_cast<std::uint8_t>(in.UInt32())};
}

}  // namespace

bool TInfoClientProcessor::SendSurveyRequest(TSurveyRequestKind kind,
                                             const std::function<void(TByteWriter&)>& writePayload) {
  return SendFrame(TInfoRequest::Survey, [&](TByteWriter& out) {
    out.Byte(c_nSurveyDeliveryVersion);
    out.Int64(++m_nSurveyRequestID);
    out.Boolean(true);  // the request's last packet
    out.Write(kind);
    out.Byte(c_nSurveyPayloadVersion);
    writePayload(out);
  });
}

void TInfoClientProcessor::SendNpsAnswer(const TNpsAnswer& answer) {
  if (m_strSubmissionID.empty()) {
    return AppendLogError("TInfoClientProcessor.SendNpsAnswer: Invalid submissionID ShowNPS={}", BoolToStr(m_bShowNps));
  }
  if (!m_bShowNps) {
    return AppendLogError("TInfoClientProcessor.SendNpsAnswer: SendNpsAnswer : Nps survey not available");
  }
  Guarded(
      [&] {
        const bool sent = SendSurveyRequest(TSurveyRequestKind::Nps, [&](TByteWriter& out) {
          out.Text(m_strSubmissionID, Utf8Str16);
          out.Byte(0);
          out.Word(static_cast<std::uint16_t>(answer.nScore));
          out.Text(answer.strFeedback, Utf8Str16);
          out.DateTime(ServerTimeAsUtc());
        });
        sent ? m_Log("TInfoClientProcessor.SendNpsAnswer : Sent | Score={}", answer.nScore)
             : m_Log("TInfoClientProcessor.SendNpsAnswer: Unable to send");
      },
      [this](const std::string& error) { Report("TInfoClientProcessor.SendNpsAnswer: ERROR=" + error); });
}

void TInfoClientProcessor::SendGetAvailableSurvey(TVelmarLanguage language) {
  Guarded(
      [&] {
        const bool sent =
            SendSurveyRequest(TSurveyRequestKind::AvailableSurvey, [&](TByteWriter& out) { out.Write(language); });
        m_Log("TInfoClientProcessor.SendGetAvailableSurvey : {} | Lang={}", SentText(sent), Ord(language));
      },
      [this](const std::string& error) { Report("TInfoClientProcessor.SendGetAvailableSurvey: ERROR=" + error); });
}

void TInfoClientProcessor::SendSubmitSurveyResponse(const TSurveyResponseData& response) {
  const auto count = static_cast<std::uint16_t>(response.lstAnswers.size());
  const bool sent = SendSurveyRequest(TSurveyRequestKind::Answers, [&](TByteWriter& out) {
    out.Int64(response.nSurveyID);
    out.Word(count);  // in all
    out.Write(CurrentLanguage());
    out.Word(count);  // in this packet
    for (const auto& answer : response.lstAnswers) WriteAnswer(out, answer);
  });
  m_dctSurveyRequestToContract[m_nSurveyRequestID] = response.nSurveyID;
  m_Log("TInfoClientProcessor.SendSubmitSurveyResponse : {} | SurveyID={}", SentText(sent), response.nSurveyID);
}

// A survey is not worth a connection, so a malformed one is only reported.
void TInfoClientProcessor::ProcessSurveyMessage(TByteReader& in) {
  Guarded(
      [&] {
        switch (const auto version = in.Byte()) {
          case c_nSurveyDeliveryVersion: return ProcessSurveyDeliveryResponse(in);
          case c_nNpsToggleVersion: return ProcessNpsToggle(in);
          default: return AppendLogError("TInfoClientProcessor.ProcessSurveyMessage: Unsupported version={}", version);
        }
      },
      [this](const std::string& error) { Report("TInfoClientProcessor.ProcessSurveyMessage: ERROR=" + error); });
}

void TInfoClientProcessor::ProcessNpsToggle(TByteReader& in) {
  const bool show = in.Boolean();
  const auto size = in.Word();
  const auto submissionID = in.Chars(size, TTextEncoding::Utf8);
  m_bShowNps = show && !submissionID.empty();
  if (size == 0) {
    if (show) AppendLogError("TInfoClientProcessor.ProcessSurveyMessage: Invalid payload size=0");
    return;
  }
  m_strSubmissionID = submissionID;
  if (submissionID.empty()) return AppendLogError("TInfoClientProcessor.ProcessSurveyMessage: Empty submission_id");
  m_Log("TInfoClientProcessor.ProcessSurveyMessage : Version={} ShowNPS={} PayloadSize={} SubmissionID={}",
        c_nNpsToggleVersion, BoolToStr(show), size, submissionID);
}

void TInfoClientProcessor::ProcessSurveyDeliveryResponse(TByteReader& in) {
  const auto requestID = in.Int64();
  const bool lastPacket = in.Boolean();
  const auto kind = in.Read<TSurveyRequestKind>();
  m_Log("TInfoClientProcessor.ProcessSurveyDeliveryResponse : RequestID={} LastPacket={} RequestMsgID={}", requestID,
        BoolToStr(lastPacket), Ord(kind));
  switch (kind) {
    case TSurveyRequestKind::Nps: return ProcessAvailableNPS(in);
    case TSurveyRequestKind::AvailableSurvey: return ProcessAvailableSurvey(in);
    case TSurveyRequestKind::AnswersResult: return ProcessSurveyGenericResponse(in, requestID);
    default: m_Log("TInfoClientProcessor.ProcessSurveyDeliveryResponse: Unknown RequestMessageID={}", Ord(kind));
  }
}

void TInfoClientProcessor::ProcessAvailableNPS(TByteReader& in) {
  const auto version = in.Byte();
  const bool show = in.Boolean();
  m_strSubmissionID = in.Text(Utf8Str16);
  m_bShowNps = show;
  m_Log("TInfoClientProcessor.ProcessAvailableNPS : ProtVer={} ShowNPS={} ID={}", version, BoolToStr(show),
        m_strSubmissionID);
  if (show && m_strSubmissionID.empty()) m_Log("ProcessAvailableNPS: Empty submission ID");
}

void TInfoClientProcessor::ProcessAvailableSurvey(TByteReader& in) {
  const auto version = in.Byte();
  if (version != c_nSurveyPayloadVersion) {
    return AppendLogError("TInfoClientProcessor.ProcessAvailableSurvey Invalid protocol version nProtocolVersion={}",
                          version);
  }
  const bool lastPacket = in.Boolean();
  if (!DecodeSurveyV0(in)) return;
  m_Log("TInfoClientProcessor.ProcessAvailableSurvey : ProtVer={} SurveyID={} TotalQuestions={} LastSurveyPacket={}",
        version, m_pTmpSurvey->nSurveyID, m_pTmpSurvey->nTotalQuestions, BoolToStr(lastPacket));
  if (lastPacket) m_pTmpSurvey.reset();
}

// Adds the packet to the survey under way, or starts another with it.
bool TInfoClientProcessor::DecodeSurveyV0(TByteReader& in) {
  TSurvey packet;
  const bool bRead = Guarded(
      [&] {
        packet.nSurveyID = in.Int64();
        ReadSurveyPacket(in, packet);
      },
      [&](const std::string& error) {
        AppendLogError("TInfoClientProcessor.DecodeSurveyV0: nSurveyID={} ERROR={}", packet.nSurveyID, error);
        TExceptionObject::SilentException(this, "TInfoClientProcessor.DecodeSurveyV0: ERROR=" + error);
      });
  if (!bRead) return false;
  if (m_pTmpSurvey && m_pTmpSurvey->nSurveyID == packet.nSurveyID) {
    std::ranges::move(packet.arQuestions, std::back_inserter(m_pTmpSurvey->arQuestions));
  } else {
    m_pTmpSurvey = std::move(packet);
  }
  return true;
}

void TInfoClientProcessor::ProcessSurveyGenericResponse(TByteReader& in, std::int64_t requestID) {
  const auto version = in.Byte();
  TSurveySubmitResult result{.bSuccess = in.Boolean(), .strMessage = in.Text(Utf8Str16)};
  if (const auto request = m_dctSurveyRequestToContract.extract(requestID)) result.nContractID = request.mapped();
  m_Log(
      "TInfoClientProcessor.ProcessSurveyGenericResponse : ProtVer={} RequestID={} ContractID={} Success={} Message={}",
      version, requestID, result.nContractID, BoolToStr(result.bSuccess), result.strMessage);
}

VideoLiveRec TInfoClientProcessor::ProcessYoutubeLive(TByteReader& in) {
  constexpr std::uint8_t described = 1;
  constexpr std::uint8_t named = 2;
  VideoLiveRec video{.nMsgFromYoutube = in.Byte(), .nProtocolVersion = in.Byte()};
  if (video.nMsgFromYoutube == named) video.strVideoID = in.Text(Str16);
  if (video.nMsgFromYoutube != described) return video;

  for (auto* text : {&video.strChannelTitle, &video.strVideoTitle, &video.strVideoDescription, &video.strVideoID}) {
    *text = in.Text(Str16);
  }
  for (auto* thumbnail : {&video.DefaultThumbnail, &video.MediumThumbnail, &video.HighThumbnail}) {
    *thumbnail = ReadThumbnail(in);
  }
  video.dtPublishedAt = in.DateTime();
  return video;
}

}  // namespace velmar
