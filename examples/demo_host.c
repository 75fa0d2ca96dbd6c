/* A host of the library: it logs in, follows one ticker for a few seconds, buys it and shows the fill and the
   position, then places a second order below the market, changes and cancels it, and finalises.

   The user and password come from SANDBOX_USER and SANDBOX_PASSWORD, the account from SANDBOX_BROKER,
   SANDBOX_ACCOUNT and SANDBOX_ROUTING_PASSWORD, the ticker from DEMO_TICKER and DEMO_EXCHANGE (PETR4 on B when
   unset). The library finds its servers through VELMAR_CONFIG_DIR and writes under VELMAR_DATA_DIR. scripts/demo sets
   all of them. Exits with 1, and a line that says why, when a step fails. */
#define _POSIX_C_SOURCE 200809L

#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "velmar/velmar.h"

enum { kWaitSeconds = 20, kFollowSeconds = 3, kTextSize = 64 };

static atomic_int g_LoginState = -1;
static atomic_bool g_LoggedIn;
static atomic_int g_Trades;
static _Atomic double g_LastPrice;

/* The last that the order callback said of each order, by local id. */
enum { kOrders = 8 };
struct TOrderState {
  int64_t nID;
  char strStatus[kTextSize];
  double dPrice;
};
static struct TOrderState g_Orders[kOrders];
static pthread_mutex_t g_OrdersLock = PTHREAD_MUTEX_INITIALIZER;

/* The library's texts are UTF-16; those of this demo are ASCII. */
static void ToWide(const char* text, char16_t* wide) {
  size_t i = 0;
  for (; text[i] && i + 1 < kTextSize; ++i) wide[i] = (unsigned char)text[i];
  wide[i] = 0;
}

static void ToNarrow(const char16_t* wide, char* text) {
  size_t i = 0;
  for (; wide && wide[i] && i + 1 < kTextSize; ++i) text[i] = wide[i] < 128 ? (char)wide[i] : '?';
  text[i] = 0;
}

static void Fail(const char* step) {
  fprintf(stderr, "demo: %s\n", step);
  DLLFinalize();
  exit(1);
}

static void Sleep(long milliseconds) {
  const struct timespec pause = {.tv_sec = milliseconds / 1000, .tv_nsec = (milliseconds % 1000) * 1000000};
  nanosleep(&pause, NULL);
}

/* Waits for a flag, a tenth of a second at a time. */
static int WaitFor(atomic_bool* flag, int seconds) {
  for (int i = 0; i < seconds * 10 && !atomic_load(flag); ++i) Sleep(100);
  return atomic_load(flag);
}

static void OnState(int32_t type, int32_t value) {
  static const char* const kinds[] = {"login", "routing", "market data"};
  if (type == VELMAR_STATE_LOGIN) atomic_store(&g_LoginState, value);
  printf("state: %s %d\n", type >= 0 && type < 3 ? kinds[type] : "?", value);
}

static void OnAfterLogin(void) { atomic_store(&g_LoggedIn, 1); }

static void OnOrderChange(TAssetIDRec asset, int32_t broker, int32_t quantity, int32_t traded, int32_t leaves,
                          int32_t side, double price, double stopPrice, double averagePrice, int64_t id,
                          const char16_t* type, const char16_t* account, const char16_t* holder,
                          const char16_t* clOrdID, const char16_t* status, const char16_t* date, const char16_t* text) {
  (void)broker, (void)leaves, (void)stopPrice, (void)account, (void)holder, (void)date, (void)text;
  char ticker[kTextSize], kind[kTextSize], name[kTextSize], state[kTextSize];
  ToNarrow(asset.pchTicker, ticker);
  ToNarrow(type, kind);
  ToNarrow(clOrdID, name);
  ToNarrow(status, state);
  printf("order: #%lld %s %s %s %d %s @ %.2f, %s, %d traded at %.2f\n", (long long)id, name[0] ? name : "(unconfirmed)",
         side == 1 ? "buy" : "sell", kind, quantity, ticker, price, state, traded, averagePrice);
  pthread_mutex_lock(&g_OrdersLock);
  struct TOrderState* slot = NULL;
  for (int i = 0; i < kOrders && !slot; ++i) {
    if (g_Orders[i].nID == id || g_Orders[i].nID == 0) slot = &g_Orders[i];
  }
  if (slot) {
    slot->nID = id;
    strcpy(slot->strStatus, state);
    slot->dPrice = price;
  }
  pthread_mutex_unlock(&g_OrdersLock);
}

/* Waits until the order callback has said that the order is in that status, at that price when one is given. */
static int WaitForOrder(int64_t id, const char* status, double price) {
  for (int i = 0; i < kWaitSeconds * 10; ++i) {
    int reached = 0;
    pthread_mutex_lock(&g_OrdersLock);
    for (int j = 0; j < kOrders; ++j) {
      const struct TOrderState* order = &g_Orders[j];
      if (order->nID == id && strcmp(order->strStatus, status) == 0 && (price <= 0 || order->dPrice == price))
        reached = 1;
    }
    pthread_mutex_unlock(&g_OrdersLock);
    if (reached) return 1;
    Sleep(100);
  }
  return 0;
}

static void OnTrade(TAssetIDRec asset, const char16_t* date, uint32_t number, double price, double volume,
                    int32_t quantity, int32_t buyer, int32_t seller, int32_t type, char16_t edit) {
  (void)volume, (void)type, (void)edit;
  char ticker[kTextSize], when[kTextSize];
  ToNarrow(asset.pchTicker, ticker);
  ToNarrow(date, when);
  printf("trade: %s #%u %s %.2f x %d (agents %d and %d)\n", ticker, number, when, price, quantity, buyer, seller);
  atomic_store(&g_LastPrice, price);
  atomic_fetch_add(&g_Trades, 1);
}

static void OnTinyBook(TAssetIDRec asset, double price, int32_t quantity, int32_t side) {
  char ticker[kTextSize];
  ToNarrow(asset.pchTicker, ticker);
  printf("book: %s best %s %.2f x %d\n", ticker, side == VELMAR_BOOK_BUY ? "bid" : "ask", price, quantity);
}

static void OnInitialized(void) { SetInitializedAfterLoginCallback(OnAfterLogin); }

static const char* Setting(const char* name, const char* otherwise) {
  const char* value = getenv(name);
  if (value && *value) return value;
  if (otherwise) return otherwise;
  fprintf(stderr, "demo: %s is not set\n", name);
  exit(1);
}

/* Prices go on the tick of a hundredth. */
static double Ticks(double price) { return (double)(long long)(price * 100 + 0.5) / 100; }

static void Trade(const TConnectorAccountIdentifier* account, const char16_t* routingPassword,
                  const TConnectorAssetIdentifier* asset) {
  const double last = atomic_load(&g_LastPrice);

  /* What the account held before: the position grows by the buy. */
  TConnectorTradingAccountPosition position = {
      .Version = 2, .AccountID = *account, .AssetID = *asset, .PositionType = 1};
  const int64_t before = GetPositionV2(&position) == BV_OK ? position.OpenQuantity : 0;

  /* A buy above the market fills at once. */
  TConnectorSendOrder buy = {.Version = 2,
                             .AccountID = *account,
                             .AssetID = *asset,
                             .Password = routingPassword,
                             .OrderType = 2,
                             .OrderSide = 1,
                             .Price = Ticks(last + 1),
                             .Quantity = 100};
  const int64_t bought = SendOrder(&buy);
  if (bought < 0) Fail("the buy order was refused");
  printf("sent: buy #%lld, message %lld\n", (long long)bought, (long long)buy.MessageID);
  if (!WaitForOrder(bought, "Filled", 0)) Fail("the buy order was not filled");

  /* The server follows the fill with the position: wait until it holds what was bought. */
  int32_t held = BV_NO_POSITION;
  for (int i = 0; i < 30; ++i) {
    held = GetPositionV2(&position);
    if (held == BV_OK && position.OpenQuantity == before + buy.Quantity) break;
    Sleep(100);
  }
  if (held != BV_OK || position.OpenQuantity != before + buy.Quantity) Fail("the position did not follow the fill");
  printf("position: %lld at %.2f, %lld bought today\n", (long long)position.OpenQuantity, position.OpenAveragePrice,
         (long long)position.DailyBuyQuantity);

  /* A buy below the market waits: it is changed, then cancelled. */
  TConnectorSendOrder rest = buy;
  rest.Price = Ticks(last - 2);
  const int64_t resting = SendOrder(&rest);
  if (resting < 0) Fail("the second order was refused");
  if (!WaitForOrder(resting, "New", 0)) Fail("the second order was not accepted");
  TConnectorChangeOrder change = {.Version = 1,
                                  .AccountID = *account,
                                  .Password = routingPassword,
                                  .Price = Ticks(last - 2.5),
                                  .StopPrice = -1,
                                  .Quantity = 200};
  change.OrderID.LocalOrderID = resting;
  if (SendChangeOrderV2(&change) != BV_OK) Fail("the change was refused");
  if (!WaitForOrder(resting, "New", change.Price)) Fail("the change did not reach the order");
  TConnectorCancelOrder cancel = {.Version = 1, .AccountID = *account, .Password = routingPassword};
  cancel.OrderID.LocalOrderID = resting;
  if (SendCancelOrderV2(&cancel) != BV_OK) Fail("the cancel was refused");
  if (!WaitForOrder(resting, "Canceled", 0)) Fail("the second order was not cancelled");
}

int main(void) {
  char16_t user[kTextSize], password[kTextSize], ticker[kTextSize], exchange[kTextSize];
  char16_t accountID[kTextSize], routingPassword[kTextSize];
  ToWide(Setting("SANDBOX_USER", NULL), user);
  ToWide(Setting("SANDBOX_PASSWORD", NULL), password);
  ToWide(Setting("SANDBOX_ACCOUNT", NULL), accountID);
  ToWide(Setting("SANDBOX_ROUTING_PASSWORD", NULL), routingPassword);
  const TConnectorAccountIdentifier account = {.BrokerID = atoi(Setting("SANDBOX_BROKER", NULL)),
                                               .AccountID = accountID};
  ToWide(Setting("DEMO_TICKER", "PETR4"), ticker);
  ToWide(Setting("DEMO_EXCHANGE", "B"), exchange);
  setvbuf(stdout, NULL, _IOLBF, 0);

  SetInitializedCallback(OnInitialized);
  if (DLLInitializeLogin(user, password, OnState, NULL, OnOrderChange, NULL, OnTrade, NULL, NULL, NULL, NULL, NULL,
                         OnTinyBook) != BV_OK)
    Fail("the library did not start");
  if (!WaitFor(&g_LoggedIn, kWaitSeconds)) {
    if (atomic_load(&g_LoginState) > 0) Fail("the server refused the login: check SANDBOX_USER and SANDBOX_PASSWORD");
    Fail("no login within 20 seconds: is the server of VELMAR_CONFIG_DIR/servers running?");
  }
  printf("logged in\n");

  if (SubscribeTicker(ticker, exchange) != BV_OK) Fail("the ticker could not be subscribed");
  for (int i = 0; i < kFollowSeconds * 10; ++i) Sleep(100);
  if (UnsubscribeTicker(ticker, exchange) != BV_OK) Fail("the ticker could not be unsubscribed");
  if (atomic_load(&g_Trades) == 0) Fail("no trade arrived in 3 seconds");

  const TConnectorAssetIdentifier asset = {.Ticker = ticker, .Exchange = exchange};
  Trade(&account, routingPassword, &asset);

  if (DLLFinalize() != BV_OK) Fail("the library did not finalise");
  printf("finalised after %d trades\n", atomic_load(&g_Trades));
  return 0;
}
