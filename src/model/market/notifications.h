// Pop-ups and the day's alarms, as they are handed to whoever shows them. Plain values.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/enum_names.h"
#include "model/market/display_types.h"
#include "platform/date_time.h"

namespace velmar {

// Only the categories that the library raises have a name.
VELMAR_ENUM(TNotificationType, std::uint8_t, ntError = 13, ntInfo = 16);

// Called when the user follows the link.
using TURLEvent = std::function<void(const std::string& strURL)>;

struct GenericPopUp {
  std::string strID;
  std::string strTitle;
  std::string strMessage;
  std::string strURL;
  TColor clColor = 0;
  TURLEvent urlEvent;
  TNotificationType ntNotification{};
};

struct TAlarmToday {
  TNotificationType ntNotification{};
  std::string strTitle;
  std::string strMensagem;
  std::string strLink;
  TDateTime dtStart = 0;
  TColor clColor = 0;
  TURLEvent URLEvent;
  std::int64_t m_nTaskID = 0;
  std::string strStrategy;
  std::string strCustomStrategy;
  std::string strEmissor;
  std::string strAssets;
  std::string strSides;
};

}  // namespace velmar
