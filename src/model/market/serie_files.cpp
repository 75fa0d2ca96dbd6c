#include "model/market/serie_files.h"

#include <fmt/core.h>

#include <algorithm>
#include <atomic>

#include "core/registry_keys.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {

std::int64_t TDataSerieFile::FirstLoadedFrame() const {
  return std::ranges::find_if(Frames, [](const TSerieFrame& frame) { return frame != nullptr; }) - Frames.begin();
}

bool TDataSerieFile::IsWhollyLoaded() const { return std::find(Frames.begin(), Frames.end(), nullptr) == Frames.end(); }

std::string GetDataSerieFileName(const TDataSerieIdentifier& a_DataSerieID, TDateTime dtDate) {
  const TDateParts date = DecodeDate(dtDate);
  const std::string monthAndDay =
      a_DataSerieID.IsCandleSerie() ? "" : fmt::format("{:02}{:02}", date.nMonth, date.nDay);
  return fmt::format("{}_{:04}{}{}", a_DataSerieID.ToKeyText(), date.nYear, monthAndDay,
                     a_DataSerieID.GetFileExtension());
}

bool GetDateFromDataSerieFileName(const TDataSerieIdentifier& a_DataSerieID, std::string_view FileName,
                                  TDateTime& dtDate) {
  dtDate = 0;
  const std::string name = ChangeFileExt(ExtractFileName(FileName), "");
  const std::string stem = a_DataSerieID.ToKeyText() + '_';
  if (!name.starts_with(stem)) return false;

  std::string digits = name.substr(stem.size());
  if (a_DataSerieID.IsCandleSerie()) digits += "0101";
  if (digits.size() != 8 || !std::ranges::all_of(digits, IsDigit)) return false;
  const std::int32_t number = StrToInt(digits);
  const std::optional<TDateTime> date = TryEncodeDate(number / 10'000, number / 100 % 100, number % 100);
  dtDate = date.value_or(0);
  return date.has_value();
}

std::string NextTempFileName() {
  static std::atomic<std::uint32_t> counter = 0;
  return fmt::format("Temp{}.dat", ++counter);
}

std::string DataSerieRegistryKey(const TDataSerieIdentifier& a_DataSerieID) {
  return ProgramRegistryKey() + "DataSeries\\" + EscapeFileName(a_DataSerieID.ToKeyText());
}

// A day must fit 32 bits, with room for the two days that searches look ahead.
bool IsValidSearchDate(TDateTime dtDate) { return std::fabs(dtDate) < MaxInt - 2; }

}  // namespace velmar
