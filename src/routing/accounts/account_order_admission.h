// Whether the account that owns this concern, or sub-account, may send an order: what its broker supports on the
// exchange, the prices, the exchanges the account may trade, a sub-account of an office, the market order and its
// price, the stop, and the user's risk rules last. Connector thread, under the engine lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/market/asset_identifier.h"
#include "model/routing/order_enums.h"

namespace velmar {

class TRoteamentoBasicAccount;
struct SendOrderRec;

class TAccountOrderAdmission {
 public:
  explicit TAccountOrderAdmission(const TRoteamentoBasicAccount& Account) : m_Account(Account) {}
  TAccountOrderAdmission(const TAccountOrderAdmission&) = delete;
  TAccountOrderAdmission& operator=(const TAccountOrderAdmission&) = delete;

  // The request's asset, side, type, quantity, price and stop price decide. pAllowsNegativePrice, when given, keeps the
  // asset's answer to AllowsNegativePrice if the check asked it, for the request's later steps.
  bool CanSendOrder(const SendOrderRec& Request, std::string& strMessage,
                    std::optional<bool>* pAllowsNegativePrice = nullptr) const;
  bool CheckOfficeSubAccount(const std::string& strSubAccountID, std::string& strMessage) const;
  bool CanSendMarketOrder(const TAssetIdentifier& AssetID) const;
  double GetMarketOrderPrice(const TAssetIdentifier& AssetID, std::uint8_t Side) const;
  bool CanEditStopPrice(std::uint8_t nBolsa) const;
  bool CanSendStopType(std::uint8_t nBolsa, std::uint8_t OrderType) const;
  std::uint8_t GetProtocolVersion() const;
  bool CanPlayCopy() const { return true; }

 private:
  const TRoteamentoBasicAccount& m_Account;
};

}  // namespace velmar
