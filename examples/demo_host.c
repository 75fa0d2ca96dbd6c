/* A host of the library: it logs in, follows one ticker for a few seconds and finalises.

   The user and password come from SANDBOX_USER and SANDBOX_PASSWORD, the ticker from DEMO_TICKER and DEMO_EXCHANGE
   (PETR4 on B when unset). The library finds its servers through VELMAR_CONFIG_DIR and writes under VELMAR_DATA_DIR.
   scripts/demo sets all of them. Exits with 1, and a line that says why, when a step fails. */
#define _POSIX_C_SOURCE 200809L

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "velmar/velmar.h"

enum { kWaitSeconds = 20, kFollowSeconds = 5, kTextSize = 64 };

static atomic_int g_LoginState = -1;
static atomic_bool g_LoggedIn;
static atomic_int g_Trades;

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

static void OnTrade(TAssetIDRec asset, const char16_t* date, uint32_t number, double price, double volume,
                    int32_t quantity, int32_t buyer, int32_t seller, int32_t type, char16_t edit) {
  (void)volume, (void)type, (void)edit;
  char ticker[kTextSize], when[kTextSize];
  ToNarrow(asset.pchTicker, ticker);
  ToNarrow(date, when);
  printf("trade: %s #%u %s %.2f x %d (agents %d and %d)\n", ticker, number, when, price, quantity, buyer, seller);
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

int main(void) {
  char16_t user[kTextSize], password[kTextSize], ticker[kTextSize], exchange[kTextSize];
  ToWide(Setting("SANDBOX_USER", NULL), user);
  ToWide(Setting("SANDBOX_PASSWORD", NULL), password);
  ToWide(Setting("DEMO_TICKER", "PETR4"), ticker);
  ToWide(Setting("DEMO_EXCHANGE", "B"), exchange);
  setvbuf(stdout, NULL, _IOLBF, 0);

  SetInitializedCallback(OnInitialized);
  if (DLLInitializeLogin(user, password, OnState, NULL, NULL, NULL, OnTrade, NULL, NULL, NULL, NULL, NULL,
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
  if (atomic_load(&g_Trades) == 0) Fail("no trade arrived in 5 seconds");

  if (DLLFinalize() != BV_OK) Fail("the library did not finalise");
  printf("finalised after %d trades\n", atomic_load(&g_Trades));
  return 0;
}
