// The arguments of the first-generation order callbacks, built once from an order of an account or from a report of
// the server. Built under the engine lock; the texts are the object's own, or kept for the life of the process, so it
// may be delivered after the lock goes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>

#include "api/connector_callback_manager.h"
#include "api/host_asset.h"
#include "api/marshalling.h"

namespace velmar {

struct TConnectorCallbackManager::TOrderCallbackArgs {
 private:
  // Room for the texts that are converted for the call, the client order id and the message: those of most orders
  // fit, so that making the arguments allocates nothing for them. What does not fit comes from the heap and goes back
  // to it when its text lets it go; what the room gave is given back when the arguments go.
  class TTextMemory final : public std::pmr::memory_resource {
   public:
    TTextMemory() = default;
    TTextMemory(const TTextMemory&) = delete;
    TTextMemory& operator=(const TTextMemory&) = delete;

   private:
    void* do_allocate(std::size_t nBytes, std::size_t nAlignment) override;
    void do_deallocate(void* pMemory, std::size_t nBytes, std::size_t nAlignment) override;
    bool do_is_equal(const std::pmr::memory_resource& Other) const noexcept override { return this == &Other; }

    alignas(std::max_align_t) std::array<std::byte, 256> m_Room;
    std::size_t m_nUsed = 0;
  };
  // First, so that it outlives the texts.
  TTextMemory m_Memory;

 public:
  THostAsset Asset;
  std::int32_t nCorretora = 0;
  std::int32_t nQtd = 0;
  std::int32_t nTradedQtd = 0;
  std::int32_t nLeavesQtd = 0;
  std::int32_t nSide = 0;
  std::int32_t nValidity = 0;
  double sPrice = 0;
  double sStopPrice = 0;
  double sAvgPrice = 0;
  std::int64_t nVelmarID = 0;
  // The names of the order's type and status, kept for the life of the process.
  const std::u16string* TipoOrdem = nullptr;
  // Those of the account where it has them, shared with it.
  std::shared_ptr<const std::u16string> Conta;
  std::shared_ptr<const std::u16string> Titular;
  std::pmr::u16string ClOrdID{&m_Memory};
  const std::u16string* Status = nullptr;
  TConnectorDateText Date;
  TConnectorDateText LastUpdate;
  TConnectorDateText CloseDate;
  TConnectorDateText ValidityDate;
  std::pmr::u16string TextMessage{&m_Memory};

  // Which of the dates are made: the first-generation callbacks without V2 show only the creation date, and the
  // others stay empty.
  enum class TDates : std::uint8_t { dtCreation, dtAll };

  explicit TOrderCallbackArgs(const TRoteamentoOrder& order, TDates dates = TDates::dtAll);
  // A report carries no message text for these callbacks.
  explicit TOrderCallbackArgs(const KrovanOrderRec& report, TDates dates = TDates::dtAll);
};

}  // namespace velmar
