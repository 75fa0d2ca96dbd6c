// Turns the security list of a futures or options root into its series of contracts. It lives on the connector thread,
// is created after the security-list manager and is destroyed before it.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "assets/security_list_manager.h"

namespace velmar {

VELMAR_ENUM(TContractSeriesOperator, std::uint8_t, csoNone, csoFutures, csoOptions);

struct TContractSeriesQuery {
  std::string strSearch;  // as it was typed
  std::string strPrefix;  // the contract root
  TContractSeriesOperator csOperator{};
  std::int32_t nLimit = 0;  // 0 or less for all
  bool bValid = false;
};

struct TSeriesContract {
  TSecurityAssetID SecurityAssetID;
  TContractStatus ContractStatus = TContractStatus::csOtherContract;
};

class IContractSeriesNotifiable {
 public:
  // The contracts last for the call.
  virtual void ContractSeriesResult(std::span<const TSeriesContract> lstContracts,
                                    const TContractSeriesQuery& Query) = 0;

 protected:
  ~IContractSeriesNotifiable() = default;
};

class TContractSeriesSearchManager final : public ISecurityListNotifiable {
 public:
  TContractSeriesSearchManager();
  ~TContractSeriesSearchManager();

  // The subscriber is called once, at once if the list is stored, and must live until then.
  void OpenSearch(const TContractSeriesQuery& Query, std::uint8_t nBolsa, IContractSeriesNotifiable* Subscriber);
  void SecurityList(const TSecurityAssetIDList* lstAssets, const TSecurityListQuestion& Question) override;

  static bool IsFuturesQuery(const TContractSeriesQuery& Query) {
    return Query.csOperator == TContractSeriesOperator::csoFutures;
  }
  static bool IsOptionsQuery(const TContractSeriesQuery& Query) {
    return Query.csOperator == TContractSeriesOperator::csoOptions;
  }
  static std::vector<TSeriesContract> BuildSeriesContracts(TSecurityAssetIDList lstAssets,
                                                           const TContractSeriesQuery& Query);

 private:
  using TContractKey = std::string;

  struct TContractSeriesRequest {
    TContractSeriesQuery Query;
    IContractSeriesNotifiable* Subscriber = nullptr;
  };

  static TContractKey KeyOf(const TSecurityListQuestion& Question);

  std::map<TContractKey, std::vector<TContractSeriesRequest>> m_dctPendingRequests;
};

// Null outside the manager's life. Guarded by the engine lock.
inline TContractSeriesSearchManager* g_ContractSeriesSearchManager = nullptr;

// A failure is reported, not thrown.
void CreateContractSeriesSearchManager();
void DestroyContractSeriesSearchManager();

}  // namespace velmar
