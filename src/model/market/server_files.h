// The versions and kinds of the files that servers hand out. Plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "model/session/connection_types.h"
#include "model/session/server_version.h"

namespace velmar {

VELMAR_ENUM(TFileService, std::uint8_t, fsRecommendation, fsShop, fsYoutubeService, fsNewsService, fsProfileService,
            fsTradingRoom, fsNotification, fsLiraels, fsSaldric, fsPriceAlarm, fsStrategyStore = 12,
            fsPriceAlarmSwitcher = 15, fsMessageSwitcher, fsSocial, fsMessageServiceHB, fsMediaService, fsSocialCache,
            fsVelmarAI);

VELMAR_ENUM(TFileDownloadType, std::uint8_t, fdtTeamViewer, fdtFile);

// Empty for a value that has no name.
std::string FileServiceToStr(TFileService service);

struct FileUpdateRec {
  TFileService Service{};
  TServerVersion svVersion;
};

// The text of one exchange's market-hours file.
struct TMarketHoursData {
  std::uint8_t nExchange = 0;
  std::string strData;
  std::uint16_t nVersion = 0;  // 0 is the legacy form
};

// A server list on its way to the files thread, which stores it.
struct TServerFileUpdateRec {
  TConnectionMode cmMode{};
  BrivantoServiceType nstService{};
  std::vector<std::string> lstServers;
};

}  // namespace velmar
