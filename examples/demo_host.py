#!/usr/bin/env python3
"""A host of the library in Python, with ctypes alone: it logs in, follows one ticker for a few seconds, buys it and
shows the fill and the position, then places a second order below the market, changes and cancels it, and finalises.

The same as demo_host.c. The user and password come from SANDBOX_USER and SANDBOX_PASSWORD, the account from
SANDBOX_BROKER, SANDBOX_ACCOUNT and SANDBOX_ROUTING_PASSWORD, the ticker from DEMO_TICKER and DEMO_EXCHANGE (PETR4 on B
when unset), the library from VELMAR_LIBRARY (libVelmarDLL.so on the loader's path when unset). The library finds its servers through VELMAR_CONFIG_DIR and writes under VELMAR_DATA_DIR.
scripts/demo sets all of them. Exits with 1, and a line that says why, when a step fails.
"""
import ctypes
import os
import sys
import threading
import time

BV_OK = 0
BV_NO_POSITION = -0x7FFFFFF5
VELMAR_STATE_LOGIN = 0
VELMAR_BOOK_BUY = 0
WAIT_SECONDS, FOLLOW_SECONDS = 20, 3

# The library's texts are NUL-terminated UTF-16. Python's c_wchar is 32 bits wide here, so they travel as bytes.
Text = ctypes.POINTER(ctypes.c_uint16)


def to_wide(text):
    return ctypes.create_string_buffer((text + "\0").encode("utf-16-le"))


def to_str(wide):
    length = 0
    while wide and wide[length]:
        length += 1
    return ctypes.string_at(wide, 2 * length).decode("utf-16-le", "replace")


class TAssetIDRec(ctypes.Structure):
    _fields_ = [("pchTicker", Text), ("pchBolsa", Text), ("nFeed", ctypes.c_int32)]


class TConnectorAccountIdentifier(ctypes.Structure):
    _fields_ = [("Version", ctypes.c_uint8), ("BrokerID", ctypes.c_int32), ("AccountID", ctypes.c_char_p),
                ("SubAccountID", ctypes.c_char_p), ("Reserved", ctypes.c_int64)]


class TConnectorAssetIdentifier(ctypes.Structure):
    _fields_ = [("Version", ctypes.c_uint8), ("Ticker", ctypes.c_char_p), ("Exchange", ctypes.c_char_p),
                ("FeedType", ctypes.c_uint8)]


class TConnectorOrderIdentifier(ctypes.Structure):
    _fields_ = [("Version", ctypes.c_uint8), ("LocalOrderID", ctypes.c_int64), ("ClOrderID", ctypes.c_char_p)]


class TConnectorSendOrder(ctypes.Structure):
    _fields_ = [("Version", ctypes.c_uint8), ("AccountID", TConnectorAccountIdentifier),
                ("AssetID", TConnectorAssetIdentifier), ("Password", ctypes.c_char_p), ("OrderType", ctypes.c_uint8),
                ("OrderSide", ctypes.c_uint8), ("Price", ctypes.c_double), ("StopPrice", ctypes.c_double),
                ("Quantity", ctypes.c_int64), ("MessageID", ctypes.c_int64)]


class TConnectorChangeOrder(ctypes.Structure):
    _fields_ = [("Version", ctypes.c_uint8), ("AccountID", TConnectorAccountIdentifier),
                ("OrderID", TConnectorOrderIdentifier), ("Password", ctypes.c_char_p), ("Price", ctypes.c_double),
                ("StopPrice", ctypes.c_double), ("Quantity", ctypes.c_int64), ("MessageID", ctypes.c_int64)]


class TConnectorCancelOrder(ctypes.Structure):
    _fields_ = [("Version", ctypes.c_uint8), ("AccountID", TConnectorAccountIdentifier),
                ("OrderID", TConnectorOrderIdentifier), ("Password", ctypes.c_char_p), ("MessageID", ctypes.c_int64)]


class TConnectorTradingAccountPosition(ctypes.Structure):
    _fields_ = [("Version", ctypes.c_uint8), ("AccountID", TConnectorAccountIdentifier),
                ("AssetID", TConnectorAssetIdentifier), ("OpenQuantity", ctypes.c_int64),
                ("OpenAveragePrice", ctypes.c_double), ("OpenSide", ctypes.c_uint8),
                ("DailyAverageSellPrice", ctypes.c_double), ("DailySellQuantity", ctypes.c_int64),
                ("DailyAverageBuyPrice", ctypes.c_double), ("DailyBuyQuantity", ctypes.c_int64)]
    _fields_ += [(name, ctypes.c_int64) for name in ("DailyQuantityD1", "DailyQuantityD2", "DailyQuantityD3",
                                                      "DailyQuantityBlocked", "DailyQuantityPending",
                                                      "DailyQuantityAlloc", "DailyQuantityProvision", "DailyQuantity",
                                                      "DailyQuantityAvailable")]
    _fields_ += [("PositionType", ctypes.c_uint8), ("EventID", ctypes.c_int64)]


i32, u32, f64, i64 = ctypes.c_int32, ctypes.c_uint32, ctypes.c_double, ctypes.c_int64
TCallback = ctypes.CFUNCTYPE(None)
TStateCallback = ctypes.CFUNCTYPE(None, i32, i32)
TTradeCallback = ctypes.CFUNCTYPE(None, TAssetIDRec, Text, u32, f64, f64, i32, i32, i32, i32, ctypes.c_uint16)
TTinyBookCallback = ctypes.CFUNCTYPE(None, TAssetIDRec, f64, i32, i32)
TOrderChangeCallback = ctypes.CFUNCTYPE(None, TAssetIDRec, i32, i32, i32, i32, i32, f64, f64, f64, i64, Text, Text,
                                        Text, Text, Text, Text, Text)

login_state = -1
logged_in = threading.Event()
trades = 0
last_price = 0.0
orders = {}  # the last status and price that the order callback gave, by local order id
orders_changed = threading.Condition()


@TStateCallback
def on_state(kind, value):
    global login_state
    if kind == VELMAR_STATE_LOGIN:
        login_state = value
    print(f"state: {['login', 'routing', 'market data'][kind] if 0 <= kind < 3 else '?'} {value}", flush=True)


@TCallback
def on_after_login():
    logged_in.set()


@TTradeCallback
def on_trade(asset, date, number, price, volume, quantity, buyer, seller, kind, edit):
    global trades
    print(f"trade: {to_str(asset.pchTicker)} #{number} {to_str(date)} {price:.2f} x {quantity}"
          f" (agents {buyer} and {seller})", flush=True)
    trades += 1
    global last_price
    last_price = price


@TOrderChangeCallback
def on_order_change(asset, broker, quantity, traded, leaves, side, price, stop_price, average_price, order_id, kind,
                    account, holder, cl_ord_id, status, date, text):
    name = to_str(cl_ord_id) or "(unconfirmed)"
    print(f"order: #{order_id} {name} {'buy' if side == 1 else 'sell'} {to_str(kind)} {quantity}"
          f" {to_str(asset.pchTicker)} @ {price:.2f}, {to_str(status)}, {traded} traded at {average_price:.2f}",
          flush=True)
    with orders_changed:
        orders[order_id] = (to_str(status), price)
        orders_changed.notify_all()


def wait_for_order(order_id, status, price=None):
    """Waits until the order callback has said that the order is in that status, at that price when one is given."""
    def reached():
        state = orders.get(order_id)
        return state is not None and state[0] == status and (price is None or state[1] == price)
    with orders_changed:
        return orders_changed.wait_for(reached, WAIT_SECONDS)


@TTinyBookCallback
def on_tiny_book(asset, price, quantity, side):
    best = "bid" if side == VELMAR_BOOK_BUY else "ask"
    print(f"book: {to_str(asset.pchTicker)} best {best} {price:.2f} x {quantity}", flush=True)


@TCallback
def on_initialized():
    lib.SetInitializedAfterLoginCallback(on_after_login)


def setting(name, otherwise=None):
    value = os.environ.get(name) or otherwise
    if not value:
        sys.exit(f"demo: {name} is not set")
    return value


def fail(step):
    lib.DLLFinalize()
    sys.exit(f"demo: {step}")


user, password = to_wide(setting("SANDBOX_USER")), to_wide(setting("SANDBOX_PASSWORD"))
ticker, exchange = to_wide(setting("DEMO_TICKER", "PETR4")), to_wide(setting("DEMO_EXCHANGE", "B"))
try:
    lib = ctypes.CDLL(setting("VELMAR_LIBRARY", "libVelmarDLL.so"))
except OSError as error:
    sys.exit(f"demo: {error}: set VELMAR_LIBRARY to the library's path")

lib.SetInitializedCallback(on_initialized)
lib.SendOrder.restype = ctypes.c_int64
if lib.DLLInitializeLogin(user, password, on_state, None, on_order_change, None, on_trade, None, None, None, None,
                          None, on_tiny_book) != BV_OK:
    fail("the library did not start")
if not logged_in.wait(WAIT_SECONDS):
    if login_state > 0:
        fail("the server refused the login: check SANDBOX_USER and SANDBOX_PASSWORD")
    fail("no login within 20 seconds: is the server of VELMAR_CONFIG_DIR/servers running?")
print("logged in", flush=True)

if lib.SubscribeTicker(ticker, exchange) != BV_OK:
    fail("the ticker could not be subscribed")
time.sleep(FOLLOW_SECONDS)
if lib.UnsubscribeTicker(ticker, exchange) != BV_OK:
    fail("the ticker could not be unsubscribed")
if trades == 0:
    fail("no trade arrived in 3 seconds")

# The record texts are UTF-16 too; these buffers outlive the calls that read them.
account_id, routing_password = to_wide(setting("SANDBOX_ACCOUNT")), to_wide(setting("SANDBOX_ROUTING_PASSWORD"))
account = TConnectorAccountIdentifier(BrokerID=int(setting("SANDBOX_BROKER")),
                                      AccountID=ctypes.cast(account_id, ctypes.c_char_p))
asset = TConnectorAssetIdentifier(Ticker=ctypes.cast(ticker, ctypes.c_char_p),
                                  Exchange=ctypes.cast(exchange, ctypes.c_char_p))
password_text = ctypes.cast(routing_password, ctypes.c_char_p)

# What the account held before: the position grows by the buy.
position = TConnectorTradingAccountPosition(Version=2, AccountID=account, AssetID=asset, PositionType=1)
before = position.OpenQuantity if lib.GetPositionV2(ctypes.byref(position)) == BV_OK else 0

# A buy above the market fills at once.
buy = TConnectorSendOrder(Version=2, AccountID=account, AssetID=asset, Password=password_text, OrderType=2,
                          OrderSide=1, Price=round(last_price + 1, 2), Quantity=100)
bought = lib.SendOrder(ctypes.byref(buy))
if bought < 0:
    fail("the buy order was refused")
print(f"sent: buy #{bought}, message {buy.MessageID}", flush=True)
if not wait_for_order(bought, "Filled"):
    fail("the buy order was not filled")

# The server follows the fill with the position: wait until it holds what was bought.
held = BV_NO_POSITION
for _ in range(30):
    held = lib.GetPositionV2(ctypes.byref(position))
    if held == BV_OK and position.OpenQuantity == before + buy.Quantity:
        break
    time.sleep(0.1)
if held != BV_OK or position.OpenQuantity != before + buy.Quantity:
    fail("the position did not follow the fill")
print(f"position: {position.OpenQuantity} at {position.OpenAveragePrice:.2f},"
      f" {position.DailyBuyQuantity} bought today", flush=True)

# A buy below the market waits: it is changed, then cancelled.
rest = TConnectorSendOrder(Version=2, AccountID=account, AssetID=asset, Password=password_text, OrderType=2,
                           OrderSide=1, Price=round(last_price - 2, 2), Quantity=100)
resting = lib.SendOrder(ctypes.byref(rest))
if resting < 0:
    fail("the second order was refused")
if not wait_for_order(resting, "New"):
    fail("the second order was not accepted")
change = TConnectorChangeOrder(Version=1, AccountID=account, OrderID=TConnectorOrderIdentifier(LocalOrderID=resting),
                               Password=password_text, Price=round(last_price - 2.5, 2), StopPrice=-1, Quantity=200)
if lib.SendChangeOrderV2(ctypes.byref(change)) != BV_OK:
    fail("the change was refused")
if not wait_for_order(resting, "New", change.Price):
    fail("the change did not reach the order")
cancel = TConnectorCancelOrder(Version=1, AccountID=account, OrderID=TConnectorOrderIdentifier(LocalOrderID=resting),
                               Password=password_text)
if lib.SendCancelOrderV2(ctypes.byref(cancel)) != BV_OK:
    fail("the cancel was refused")
if not wait_for_order(resting, "Canceled"):
    fail("the second order was not cancelled")

if lib.DLLFinalize() != BV_OK:
    fail("the library did not finalise")
print(f"finalised after {trades} trades")
