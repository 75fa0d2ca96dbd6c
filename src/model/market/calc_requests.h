// Requests that the connector thread posts to the calculation thread. Plain values, owned by their message.
#pragma once

#include <cstdint>
#include <vector>

#include "model/market/display_types.h"
#include "model/market/indicator_type.h"
#include "model/market/serie_identifier.h"
#include "platform/bytes.h"

namespace velmar {

struct AddAssetRec {
  TAssetIdentifier AssetID;
  bool bCreateData = false;
  TFrequencySerieUpdate nFrequency = TFrequencySerieUpdate::fsuRealTime;
  bool bManualTinyBookSubs = false;
};

struct ContinueCalcRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
  std::int64_t nTimer = 0;
};

struct TRefreshIndRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
};

// The indicators of an asset to compute both ways, from the history and bar by bar, as a self-test.
struct TTestParams {
  TAssetIdentifier AssetID;
  std::vector<IndicatorType> lstIndType;
};

struct RemoveIntraRequest {
  TAssetIdentifier AssetID;
  TDateTime dtLastCons = 0;
};

// One drawing of a chart, as stored.
struct RecStudy {
  std::int32_t ID = 0;
  TBytes ByteStream;
  TStudyAction StudyAction{};
};

}  // namespace velmar
