#include "api/host_order.h"

#include "api/marshalling.h"
#include "platform/encodings.h"
#include "routing/orders/roteamento_order.h"

namespace velmar {

THostOrder::THostOrder(const TRoteamentoOrder& order, std::uint8_t version) {
  const TAccountDescription account = order.AccDesc();
  std::uint8_t bolsa = 0;
  TFeedType feed{};
  {
    // A report of the order rewrites its identifiers, its asset among them, under this lock.
    const TRoteamentoOrder::TDataLock lock;
    const TAssetIdentifier& asset = order.AssetID();
    m_strClOrdID = Utf8ToUtf16(order.ClOrdID());
    m_strTicker = Utf8ToUtf16(asset.strTicker);
    bolsa = asset.nBolsa;
    feed = asset.ftFeed;
  }
  m_strExchange = Utf8ToUtf16(BolsaToStr(bolsa));
  m_strAccountID = Utf8ToUtf16(account.strAccountID);
  m_strSubAccountID = Utf8ToUtf16(account.strSubAccountID);

  TConnectorOrder& r = m_Record;
  r.Version = version;
  r.OrderID = {.Version = 0, .LocalOrderID = order.VelmarID(), .ClOrderID = m_strClOrdID.c_str()};
  r.AccountID = {.Version = 0,
                 .BrokerID = account.nCorretoraID,
                 .AccountID = m_strAccountID.c_str(),
                 .SubAccountID = m_strSubAccountID.c_str(),
                 .Reserved = 0};
  r.AssetID = {.Version = 0,
               .Ticker = m_strTicker.c_str(),
               .Exchange = m_strExchange.c_str(),
               .FeedType = static_cast<std::uint8_t>(feed)};
  m_strTextMessage = Utf8ToUtf16(order.TextMessage());
  FillOrderValues(r, order);
  r.TextMessage = m_strTextMessage.c_str();
}

}  // namespace velmar
