#!/usr/bin/env python3
"""A host of the library in Python, with ctypes alone: it logs in, follows one ticker for a few seconds and finalises.

The same as demo_host.c. The user and password come from SANDBOX_USER and SANDBOX_PASSWORD, the ticker from
DEMO_TICKER and DEMO_EXCHANGE (PETR4 on B when unset), the library from VELMAR_LIBRARY (libVelmarDLL.so on the
loader's path when unset). The library finds its servers through VELMAR_CONFIG_DIR and writes under VELMAR_DATA_DIR.
scripts/demo sets all of them. Exits with 1, and a line that says why, when a step fails.
"""
import ctypes
import os
import sys
import threading
import time

BV_OK = 0
VELMAR_STATE_LOGIN = 0
VELMAR_BOOK_BUY = 0
WAIT_SECONDS, FOLLOW_SECONDS = 20, 5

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


i32, u32, f64 = ctypes.c_int32, ctypes.c_uint32, ctypes.c_double
TCallback = ctypes.CFUNCTYPE(None)
TStateCallback = ctypes.CFUNCTYPE(None, i32, i32)
TTradeCallback = ctypes.CFUNCTYPE(None, TAssetIDRec, Text, u32, f64, f64, i32, i32, i32, i32, ctypes.c_uint16)
TTinyBookCallback = ctypes.CFUNCTYPE(None, TAssetIDRec, f64, i32, i32)

login_state = -1
logged_in = threading.Event()
trades = 0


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
if lib.DLLInitializeLogin(user, password, on_state, None, None, None, on_trade, None, None, None, None, None,
                          on_tiny_book) != BV_OK:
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
    fail("no trade arrived in 5 seconds")

if lib.DLLFinalize() != BV_OK:
    fail("the library did not finalise")
print(f"finalised after {trades} trades")
