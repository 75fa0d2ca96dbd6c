// What the brokers' messages say of the sub-accounts of an account: the sub-accounts, their plans and groups, the
// brokerage, loss limits and asset rules under them, and the assets a plan allows. The lists that come in several
// messages are collected in the account's decoding state and handed to the routing manager whole. The Krovan protocol
// decoder owns it, on the client thread; its decoders are entries of the decoder's table of inner types.
#pragma once

#include <string_view>
#include <vector>

#include "routing/protocol/krovan_decoder.h"

namespace velmar {

class TKrovanSubAccountDecoder {
 public:
  using BrokerDecodingRec = TKrovanProtocolDecoder::BrokerDecodingRec;
  using AccountDecodingRec = TKrovanProtocolDecoder::AccountDecodingRec;
  using TDecode = TKrovanProtocolDecoder::TDecode;

  explicit TKrovanSubAccountDecoder(TKrovanProtocolDecoder& Decoder) : m_Decoder(Decoder) {}
  TKrovanSubAccountDecoder(const TKrovanSubAccountDecoder&) = delete;
  TKrovanSubAccountDecoder& operator=(const TKrovanSubAccountDecoder&) = delete;

  TDecode ProcessSubAccountInfo, ProcessSubAccountPlan, ProcessSubAccountBrokerage,
      ProcessSubAccountBrokeragePrefixResult, ProcessSubAccountCriptoBrokerageResult, ProcessSubAccountGroup,
      ProcessSubAccountProp, ProcessSubAccountPrefix, ProcessSubAccountLosses, ProcessSubAccountAssetClass,
      ProcessSubAccountPnlBlock, ProcessSubAccountAssetRisk, ProcessSubAccountPlanAssetList;

 private:
  template <class Return, class Item>
  void CollectListItem(BrokerDecodingRec& broker, std::string_view decoder, std::vector<Item> AccountDecodingRec::*list,
                       Item item, bool bComplete, TMessageID id);

  TKrovanProtocolDecoder& m_Decoder;
};

}  // namespace velmar
