#include "info/profile_data_types.h"

#include <array>
#include <string_view>

namespace velmar {

std::string DeviceTypeToStr(TProfileDeviceType type) {
  // The first is spelled as the server's logs have it.
  static constexpr std::array<std::string_view, 7> c_arNames = {"Unkown", "Desktop", "MobileIOS",  "MobileAndroid",
                                                                "Web",    "IOS Big", "Android Big"};
  const int index = type + 1;
  if (index >= 0 && index < static_cast<int>(c_arNames.size())) return std::string(c_arNames[index]);
  return std::to_string(type);
}

}  // namespace velmar
