// The records of the Info server's smaller services: surveys, live videos and the count of logins. Plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/service_codes.h"
#include "platform/date_time.h"

namespace velmar {

// The user's sessions elsewhere.
struct TLoginCount {
  std::int32_t nLoginCount = 0;
  std::vector<TClientPlatform> arPlatforms;
  std::string strHostNames;
};

// How likely the user is to recommend the product.
struct TNpsAnswer {
  std::int32_t nScore = 0;
  std::string strFeedback;
};

enum class TSurveyAnswerType : std::uint8_t { satText = 1, satBoolean = 2 };

struct TSurveyQuestion {
  std::int64_t nQuestionID = 0;
  std::int32_t nOrder = 0;
  TSurveyAnswerType eType{};
  std::string strQuestion;
};

struct TSurvey {
  std::int64_t nSurveyID = 0;
  std::string strName;
  std::string strDescription;
  std::int32_t nTotalQuestions = 0;
  bool bSubmitted = false;
  std::uint8_t stSurveyType = 0;
  std::vector<TSurveyQuestion> arQuestions;
};

struct TSurveyAnswer {
  std::uint16_t nQuestionID = 0;
  TSurveyAnswerType eType{};
  std::string strAnswer;
  bool bAnswer = false;
};

struct TSurveyResponseData {
  std::int64_t nSurveyID = 0;
  std::vector<TSurveyAnswer> lstAnswers;
};

struct TSurveySubmitResult {
  bool bSuccess = false;
  std::int64_t nContractID = 0;  // the survey that was answered
  std::string strMessage;
};

struct TVideoThumbnail {
  std::string strUrl;
  std::uint8_t nHeight = 0;
  std::uint8_t nWidth = 0;
};

struct VideoLiveRec {
  std::uint8_t nMsgFromYoutube = 0;  // 1 describes a video, and 2 only names it
  std::uint8_t nProtocolVersion = 0;
  std::string strChannelTitle;
  std::string strVideoTitle;
  std::string strVideoDescription;
  std::string strVideoID;
  TVideoThumbnail DefaultThumbnail;
  TVideoThumbnail MediumThumbnail;
  TVideoThumbnail HighThumbnail;
  TDateTime dtPublishedAt = 0;
};

}  // namespace velmar
