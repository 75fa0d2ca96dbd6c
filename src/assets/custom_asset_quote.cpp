/*
 * Tells level and band listeners of a quote that something changed, through one shared walk over a
 * subscriber list. Each notify method supplies the call to make and the text for a failure report,
 * which is built only if a listener throws. Errors are caught around each single call, so one
 * failing listener does not end the walk.
 */
#include "assets/custom_asset_quote.h"

#include "core/guarded.h"
#include "logging/silent_error.h"

namespace velmar {
namespace {

// A listener that throws is dropped, and reported with `describe()` between its name and the error.
template <class Listener, class Call, class Describe>
void NotifyEach(std::string_view function, TListSubscriber<Listener>& listeners, Call&& call, Describe&& describe) {
  listeners.ForEachItem(TWalkOrder::Forward, [&](const TSubscriberItem<Listener>& item) {
    Guarded([&] { call(*item.pValue); },
            [&](const std::string& error) {
              // Runs while ForEachItem() is still walking, so the list has to bear a removal from
              // within the walk.
              const int index = listeners.Remove(item);
              TExceptionObject::SilentException(
                  &listeners, fmt::format("TCustomAssetQuote.{}: nIndex={} Class={} {} Exception=\"{}\"", function,
                                          index, item.strName, describe(), error));
            });
  });
}

}  // namespace

void TCustomAssetQuote::NotifyLevelChange(const TAssetIdentifier& AssetID) {
  NotifyEach(
      "NotifyLevelChange", m_lstLevelSubscribers,
      [&](IAssetLevelNotifiable& listener) { listener.AssetLevelChange(*this); },
      [&] { return "AssetID=" + AssetID.ToString(); });
}

void TCustomAssetQuote::NotifyBandChange(const TAssetIdentifier& AssetID, TKindBandType a_kbType) {
  NotifyEach(
      "NotifyBandChange", m_lstBandSubscribers,
      [&](IAssetBandNotifiable& listener) { listener.AssetBandChange(*this, a_kbType); },
      [&] { return fmt::format("AssetID={} Kind={}", AssetID.ToString(), Ord(a_kbType)); });
}

}  // namespace velmar
