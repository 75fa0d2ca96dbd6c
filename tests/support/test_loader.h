// A working data loader on the test's own thread, with the managers that it needs and a currency converter. Give the
// test a TTempDataFolder first, and destroy whatever listens to the assets before this:
//
//   test::TTempDataFolder folder;
//   test::TTestLoader market;
//   TAsset& petr4 = market.AddStock("PETR4");
//   market.SetPrice(petr4, 10.00);        // the quote's listeners have been told when this returns
//
// For the tests of the engine layer and above.
#pragma once

#include <cstdint>
#include <string>

#include "loaders/base_data_loader.h"
#include "loaders/currency_converter.h"
#include "model/market/ticker_info.h"

namespace velmar::test {

class TTestLoader {
 public:
  // Creates the exchange table, the holidays and the time zones unless they exist, and then destroys them too.
  TTestLoader();
  ~TTestLoader();
  TTestLoader(const TTestLoader&) = delete;
  TTestLoader& operator=(const TTestLoader&) = delete;

  TBaseDataLoader& operator*() const { return *g_DataLoader; }
  TBaseDataLoader* operator->() const { return g_DataLoader; }
  // Ends the loader and the converter and starts new ones, which find the files that those left.
  void Restart();

  // What the server would send, to be changed at will and given to Add.

  // On 'B': lots of 100, steps of 0.01.
  static TNewTickerInfo StockInfo(const std::string& ticker);
  // On 'F': lots of 1, valid for a year.
  static TNewTickerInfo FutureInfo(const std::string& ticker, double tick, double contractMultiplier);
  // "USD/BRL", with four decimals.
  static TNewTickerInfo PairInfo(const std::string& ticker, std::uint8_t exchange = 'O');

  // Stores the information and creates its asset, or updates the one that exists.
  TAsset& Add(TNewTickerInfo info);
  TAsset& AddStock(const std::string& ticker) { return Add(StockInfo(ticker)); }
  TAsset& AddFuture(const std::string& ticker, double tick = 5, double contractMultiplier = 0.2) {
    return Add(FutureInfo(ticker, tick, contractMultiplier));
  }

  // Today's quote of an asset in continuous trading, with that price as its open, high, low and close.
  static FullQuoteAssetSignal QuoteOf(const TAssetIdentifier& AssetID, double price);

  // These apply the change at once, without running the thread's loop.
  static void SetPrice(TAsset& asset, double price);
  static void SetBestOffers(TAsset& asset, double bid, double ask, std::int64_t quantity = 100);
  static void SetLastClose(TAsset& asset, double price);

 private:
  void Start();
  void Stop();

  const bool m_bOwnsExchanges;
  const bool m_bOwnsHolidays;
  const bool m_bOwnsTimeZones;
};

}  // namespace velmar::test
