// Collects the usage statistics that any thread sends while the object lives. Only one may exist at a time.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "logging/usage_statistics.h"

namespace velmar {

class TStatisticCapture {
 public:
  TStatisticCapture() : m_Previous(DivertStatistics(&Record)) {}
  TStatisticCapture(const TStatisticCapture&) = delete;
  TStatisticCapture& operator=(const TStatisticCapture&) = delete;
  ~TStatisticCapture() {
    DivertStatistics(m_Previous);
    const std::scoped_lock lock(s_Lock);
    s_lstSent.clear();
  }

  // "message|value|value2" for each statistic that the service receives under that name ("AlgoFinancial", say),
  // oldest first.
  std::vector<std::string> Named(std::string_view name) const {
    const std::scoped_lock lock(s_Lock);
    std::vector<std::string> texts;
    for (const auto& [sentType, text] : s_lstSent) {
      if (StatisticTypeName(sentType) == name) texts.push_back(text);
    }
    return texts;
  }

  // "message|value|value2" for each statistic of that type, oldest first.
  std::vector<std::string> Of(TVelmarStatisticType type) const {
    const std::scoped_lock lock(s_Lock);
    std::vector<std::string> texts;
    for (const auto& [sentType, text] : s_lstSent) {
      if (sentType == type) texts.push_back(text);
    }
    return texts;
  }

 private:
  static void Record(TVelmarStatisticType type, std::string_view message, std::string_view value,
                     std::string_view value2) noexcept {
    const std::scoped_lock lock(s_Lock);
    s_lstSent.emplace_back(type, std::string(message).append("|").append(value).append("|").append(value2));
  }

  static inline std::mutex s_Lock;
  static inline std::vector<std::pair<TVelmarStatisticType, std::string>> s_lstSent;
  TStatisticCallback m_Previous;
};

}  // namespace velmar
