/* The public interface of VelmarDLL. Usable from C (C11 or later) and C++.

   Texts are NUL-terminated UTF-16, and their lengths count UTF-16 units; a null text is an empty one. A date as a
   double counts days since 30 December 1899, with the time of day as its fraction; as a text it reads
   "dd/mm/yyyy hh:nn:ss.zzz".

   Ownership: what you pass in is read only during the call. What a callback receives is valid only until it returns,
   except the book arrays, which become yours (see FreePointer).

   Threads: any thread may call any function, except that the initialisers, DLLFinalize and the two server setters are
   called one at a time, and your threads call nothing else while DLLFinalize runs. Unless its description says
   otherwise, a callback runs on the library's connector thread, and nothing else is delivered until it returns. It may
   call any function but DLLFinalize. */
#ifndef VELMAR_VELMAR_H
#define VELMAR_VELMAR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
typedef uint_least16_t char16_t; /* as in <uchar.h>, which not every C library has */
#endif

#define VELMAR_API __attribute__((visibility("default")))

/* ---- Result codes ---- */

/* Success is 0 and every failure is negative. A function that creates an order returns 64 bits instead: the local
   order id, or a failure code extended with its sign. No function lets an exception out. */
#define BV_OK ((int32_t)0x00000000)                    /* success */
#define BV_INTERNAL_ERROR ((int32_t)0x80000001)        /* the call failed inside the library; see the log */
#define BV_NOT_INITIALIZED ((int32_t)0x80000002)       /* too early: see "Life cycle" below */
#define BV_INVALID_ARGS ((int32_t)0x80000003)          /* an argument is missing or malformed */
#define BV_WAITING_SERVER ((int32_t)0x80000004)        /* the server has been asked; try again later */
#define BV_NO_LOGIN ((int32_t)0x80000005)              /* not logged in */
#define BV_PASSWORD_HASH_SHA1 ((int32_t)0x80000007)    /* a password must be given as its SHA-1 digest */
#define BV_PASSWORD_HASH_MD5 ((int32_t)0x80000008)     /* a password must be given as its MD5 digest */
#define BV_OUT_OF_RANGE ((int32_t)0x80000009)          /* an index, count or code is out of range */
#define BV_MARKET_ONLY ((int32_t)0x8000000A)           /* a routing call after DLLInitializeMarketLogin */
#define BV_NO_POSITION ((int32_t)0x8000000B)           /* there is no position */
#define BV_NOT_FOUND ((int32_t)0x8000000C)             /* no such account, order or asset */
#define BV_VERSION_NOT_SUPPORTED ((int32_t)0x8000000D) /* the record's Version is newer than the library */
#define BV_OCO_NO_RULES ((int32_t)0x8000000E)          /* the OCO strategy has no rules */
#define BV_EXCHANGE_UNKNOWN ((int32_t)0x8000000F)      /* no such exchange */
#define BV_NO_OCO_DEFINED ((int32_t)0x80000010)        /* no such OCO strategy */
#define BV_INVALID_SERIE ((int32_t)0x80000011)         /* no such series */
#define BV_NOT_HARD_LOGOUT ((int32_t)0x80000013)       /* the server has not ended the session */
#define BV_SERIE_NO_HISTORY ((int32_t)0x80000014)      /* the series has no history */
#define BV_ASSET_NO_DATA ((int32_t)0x80000015)         /* the asset has no data */
#define BV_SERIE_NO_DATA ((int32_t)0x80000016)         /* the series has no data */
#define BV_HAS_STRATEGY_RUNNING ((int32_t)0x80000017)  /* a strategy is running */
#define BV_SERIE_NO_MORE_HISTORY ((int32_t)0x80000018) /* the series has no older history */
#define BV_SERIE_MAX_COUNT ((int32_t)0x80000019)       /* the series is at its limit */
#define BV_DUPLICATE_RESOURCE ((int32_t)0x8000001A)    /* it exists already */
#define BV_NO_PASSWORD ((int32_t)0x8000001C)           /* the password is missing */
#define BV_NO_USER ((int32_t)0x8000001D)               /* the user is missing */
#define BV_FILE_ALREADY_EXISTS ((int32_t)0x8000001E)   /* the file exists already */
#define BV_INVALID_TICKER ((int32_t)0x8000001F)        /* no such ticker */
#define BV_NOT_MASTER_ACCOUNT ((int32_t)0x80000020)    /* the account has no sub-accounts */
#define BV_NOT_MY_TRADE ((int32_t)0x80000021)          /* not one of the user's trades */
#define BV_NOT_EQUALS ((int32_t)0x80000022)            /* the values differ */
#define BV_INVALID_SIGNATURE ((int32_t)0x80000024)     /* the signature is wrong */
#define BV_NOT_IMPLEMENTED ((int32_t)0x80000025)       /* this edition does not offer it */
#define BV_FILE_NOT_EXISTS ((int32_t)0x80000027)       /* no such file */
#define BV_STRIX_PARSE_FAILED ((int32_t)0x80000028)    /* the strategy does not compile */
#define BV_STRIX_TOO_MANY_ASSETS ((int32_t)0x80000029) /* the strategy uses too many assets */
#define BV_NOT_CONSISTENT ((int32_t)0x8000002A)        /* the data is not consistent yet */
#define BV_SINGLE_THREADED ((int32_t)0x8000002B)       /* for one thread only */
#define BV_NOT_SAME_THREAD ((int32_t)0x8000002C)       /* called on the wrong thread */
#define BV_TIMEOUT ((int32_t)0x8000002D)               /* no answer in time */
#define BV_HISTORY_PERIOD_LIMIT ((int32_t)0x8000002E)  /* the period starts more than 30 days ago */

/* ---- Codes that callbacks receive ---- */

/* What a state callback is about. */
enum { VELMAR_STATE_LOGIN = 0, VELMAR_STATE_ROUTING = 1, VELMAR_STATE_MARKET_DATA = 2 };

/* Values of VELMAR_STATE_LOGIN. The result of a routing authentication comes under the same type, as the server sent
   it. */
enum {
  VELMAR_LOGIN_OK = 0,
  VELMAR_LOGIN_REFUSED = 1, /* also the last login state, which DLLFinalize reports */
  VELMAR_LOGIN_INVALID_PASSWORD = 2,
  VELMAR_LOGIN_BLOCKED_PASSWORD = 3,
  VELMAR_LOGIN_EXPIRED_PASSWORD = 4,
  VELMAR_LOGIN_OTHER_ERROR = 200
};

/* Values of VELMAR_STATE_ROUTING and VELMAR_STATE_MARKET_DATA. Routing also reports its brokers' states. */
enum {
  VELMAR_CONNECTION_DISCONNECTED = 0,
  VELMAR_CONNECTION_CONNECTING = 1,
  VELMAR_CONNECTION_WAITING = 2,
  VELMAR_CONNECTION_NOT_LOGGED = 3,
  VELMAR_CONNECTION_LOGGED = 4,
  VELMAR_CONNECTION_STALLED = 6 /* market data arrives, but none has been delivered for 30 s; 4 ends it */
};

/* Frozen: the connector thread or the calculation thread has made no progress for 30 s. */
typedef uint8_t TSystemHealthState;
enum { shsResponsive = 0, shsFrozen = 1 };

/* Flags of a trade or a series item. */
enum {
  VELMAR_ITEM_IS_EDIT = 1, /* no later than the item delivered before it */
  VELMAR_ITEM_IS_LAST = 2  /* ends a history request */
};

/* Flags of an adjustment. */
enum { VELMAR_ADJUST_AFFECTS_PRICE = 1, VELMAR_ADJUST_IS_ADDITIVE = 2 };

enum { VELMAR_BOOK_BUY = 0, VELMAR_BOOK_SELL = 1, VELMAR_BOOK_NO_SIDE = 255 };

/* nAction of the offer-book and price-book callbacks. */
enum {
  VELMAR_ACTION_ADD = 0,
  VELMAR_ACTION_EDIT = 1,
  VELMAR_ACTION_DELETE = 2,
  VELMAR_ACTION_DELETE_FROM = 3,
  VELMAR_ACTION_FULL_BOOK = 4
};

/* a_UpdateType of the price-depth callback. These are not the action codes: 3 differs. */
enum {
  VELMAR_DEPTH_ADD = 0, /* the levels changed from this position on */
  VELMAR_DEPTH_EDIT = 1,
  VELMAR_DEPTH_DELETE = 2,
  VELMAR_DEPTH_INSERT = 3,
  VELMAR_DEPTH_FULL_BOOK = 4,
  VELMAR_DEPTH_PREPARE = 5, /* a batch of changes begins */
  VELMAR_DEPTH_FLUSH = 6,   /* and ends */
  VELMAR_DEPTH_THEORETICAL_PRICE = 7,
  VELMAR_DEPTH_DELETE_FROM = 8
};

/* ---- Records ---- */

/* A record that begins with Version grows only at its end. Set Version in those that you pass in: the library reads or
   fills the fields of that version, and answers BV_VERSION_NOT_SUPPORTED to one that it does not know. */

/* A date and time, taken apart. */
typedef struct TSystemTime {
  uint16_t wYear;
  uint16_t wMonth;
  uint16_t wDayOfWeek; /* Sunday is 0 */
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
} TSystemTime;

/* The asset of a first-generation callback. */
typedef struct TAssetIDRec {
  const char16_t* pchTicker;
  const char16_t* pchBolsa; /* the exchange, such as "B" or "F" */
  int32_t nFeed;
} TAssetIDRec;

/* An asset. Of one that you pass in, the ticker is trimmed and upper-cased, and FeedType is not read. */
typedef struct TConnectorAssetIdentifier {
  uint8_t Version; /* 0 */
  const char16_t* Ticker;
  const char16_t* Exchange;
  uint8_t FeedType;
} TConnectorAssetIdentifier;

/* The size of a series' bars. */
typedef struct TConnectorIntervalIdentifier {
  uint8_t Version;      /* 0 */
  uint8_t IntervalType; /* 0 trade, 1 minute, 2 day, 3 week, 4 month, 5 year, ... */
  int32_t Offset;       /* how many of them make a bar */
  int32_t Factor;       /* 1, except for point and figure */
} TConnectorIntervalIdentifier;

/* A price series. */
typedef struct TConnectorSerieIdentifier {
  uint8_t Version; /* 0 */
  TConnectorAssetIdentifier AssetID;
  TConnectorIntervalIdentifier IntervalID;
  uint8_t AdjustType; /* 1 when the prices are adjusted */
} TConnectorSerieIdentifier;

/* An account or a sub-account. */
typedef struct TConnectorAccountIdentifier {
  uint8_t Version; /* 0 */
  int32_t BrokerID;
  const char16_t* AccountID;
  const char16_t* SubAccountID; /* null or empty for the account itself */
  int64_t Reserved;             /* 0 */
} TConnectorAccountIdentifier;

/* An order, by the id that sending it returned and by its client order id. */
typedef struct TConnectorOrderIdentifier {
  uint8_t Version; /* 0 */
  int64_t LocalOrderID;
  const char16_t* ClOrderID;
} TConnectorOrderIdentifier;

/* An order as it stands. */
typedef struct TConnectorOrder {
  uint8_t Version; /* 0 or 1 */
  TConnectorOrderIdentifier OrderID;
  TConnectorAccountIdentifier AccountID;
  TConnectorAssetIdentifier AssetID;
  int64_t Quantity;
  int64_t TradedQuantity;
  int64_t LeavesQuantity; /* still open */
  double Price;
  double StopPrice;
  double AveragePrice;
  uint8_t OrderSide;    /* 1 buy, 2 sell, ... */
  uint8_t OrderType;    /* 1 market, 2 limit, 3 stop, 4 stop limit, ... */
  uint8_t OrderStatus;  /* 0 new, 1 partly filled, 2 filled, 4 cancelled, 8 rejected, ... */
  uint8_t ValidityType; /* 0 day, 1 good till cancel, ... */
  TSystemTime Date;     /* of its creation */
  TSystemTime LastUpdate;
  TSystemTime CloseDate;
  TSystemTime ValidityDate;
  const char16_t* TextMessage;
  int64_t EventID; /* of its last event; from version 1 on */
} TConnectorOrder;

/* How far a trading request has come, or why it was refused. */
typedef struct TConnectorTradingMessageResult {
  uint8_t Version; /* 0 */
  int32_t BrokerID;
  TConnectorOrderIdentifier OrderID;
  int64_t MessageID;
  uint8_t ResultCode;
  const char16_t* Message;
  int32_t MessageLength;
} TConnectorTradingMessageResult;

/* A text from a broker, or an error text of the library's routing. */
typedef struct TKrovanResult {
  uint8_t Version;  /* 0 */
  int32_t BrokerID; /* -1 for a text of the library's own */
  uint8_t MessageType;
  uint8_t Severity;
  const char16_t* Message;
} TKrovanResult;

/* A trade of the second-generation trade callbacks, taken apart by TranslateTrade. */
typedef struct TConnectorTrade {
  uint8_t Version; /* 0 */
  TSystemTime TradeDate;
  uint32_t TradeNumber;
  double Price;
  int64_t Quantity;
  double Volume; /* financial */
  int32_t BuyAgent;
  int32_t SellAgent;
  uint8_t TradeType;
} TConnectorTrade;

/* PriceGroupFlags of a price level. */
enum { VELMAR_PRICE_GROUP_THEORETICAL = 1 /* the level's price is the auction's */ };

/* One price level of a book, as GetPriceGroup reads it. */
typedef struct TConnectorPriceGroup {
  uint8_t Version; /* 0 */
  double Price;
  int32_t Count; /* of offers */
  int64_t Quantity;
  uint32_t PriceGroupFlags;
} TConnectorPriceGroup;

/* A new order. The password is the routing password in clear: the library passes on only its digest. */
typedef struct TConnectorSendOrder {
  uint8_t Version; /* 0, 1 or 2 */
  TConnectorAccountIdentifier AccountID;
  TConnectorAssetIdentifier AssetID;
  const char16_t* Password;
  uint8_t OrderType; /* version 0: 0 limit, 1 stop limit, 2 market; from version 1: 1 market, 2 limit, 4 stop limit */
  uint8_t OrderSide; /* version 0: 0 buy, 1 sell; from version 1: 1 buy, 2 sell */
  double Price;
  double StopPrice;
  int64_t Quantity;
  int64_t MessageID; /* from version 2: written by the library */
} TConnectorSendOrder;

/* A change of an order, named by its ClOrderID or, without one, its LocalOrderID. */
typedef struct TConnectorChangeOrder {
  uint8_t Version; /* 0 or 1 */
  TConnectorAccountIdentifier AccountID;
  TConnectorOrderIdentifier OrderID;
  const char16_t* Password;
  double Price;
  double StopPrice;
  int64_t Quantity;
  int64_t MessageID; /* from version 1: written by the library */
} TConnectorChangeOrder;

typedef struct TConnectorCancelOrder {
  uint8_t Version; /* 0 or 1 */
  TConnectorAccountIdentifier AccountID;
  TConnectorOrderIdentifier OrderID;
  const char16_t* Password;
  int64_t MessageID; /* from version 1: written by the library */
} TConnectorCancelOrder;

/* Cancels the open orders of an account in one asset. */
typedef struct TConnectorCancelOrders {
  uint8_t Version; /* 0 */
  TConnectorAccountIdentifier AccountID;
  TConnectorAssetIdentifier AssetID;
  const char16_t* Password;
} TConnectorCancelOrders;

/* Cancels every open order of an account. */
typedef struct TConnectorCancelAllOrders {
  uint8_t Version; /* 0 */
  TConnectorAccountIdentifier AccountID;
  const char16_t* Password;
} TConnectorCancelAllOrders;

/* Closes the position of an account in one asset. */
typedef struct TConnectorZeroPosition {
  uint8_t Version; /* 0, 1 or 2 */
  TConnectorAccountIdentifier AccountID;
  TConnectorAssetIdentifier AssetID;
  const char16_t* Password;
  double Price;         /* the limit, or -1 at market */
  uint8_t PositionType; /* from version 1: 1 intraday, 2 consolidated */
  int64_t MessageID;    /* from version 2: written by the library */
} TConnectorZeroPosition;

/* One account or sub-account in the arrays of GetAccounts, GetAccountsByBroker and GetSubAccounts. The ids are
   inline, without a NUL when they fill the array; their lengths are their full lengths. */
typedef struct TConnectorTradingAccountOut {
  uint8_t Version; /* 0: set it in the first element that the library is to fill */
  int32_t BrokerID;
  char16_t AccountID[100];
  int32_t AccountIDLength;
  char16_t SubAccountID[100];
  int32_t SubAccountIDLength; /* 0 for an account */
  int64_t Reserved;
} TConnectorTradingAccountOut;

/* Buffers of the host's receive a text when their capacity, in UTF-16 units, is at least its length, without a NUL.
   Their length field holds the capacity on entry and the text's length on return. */

/* An asset's texts, into buffers of the host's. */
typedef struct TConnectorAssetIdentifierOut {
  uint8_t Version; /* 0 */
  char16_t* Ticker;
  int32_t TickerLength;
  char16_t* Exchange;
  int32_t ExchangeLength;
  uint8_t FeedType;
} TConnectorAssetIdentifierOut;

/* An order as GetOrderDetails fills it. */
typedef struct TConnectorOrderOut {
  uint8_t Version; /* 0 or 1 */
  /* In: the order, by ClOrderID or, without one, by LocalOrderID. Out: LocalOrderID, and the client order id over
     the characters that you put in front of the NUL of a ClOrderID buffer. */
  TConnectorOrderIdentifier OrderID;
  TConnectorTradingAccountOut AccountID; /* filled while its own Version is 0 */
  TConnectorAssetIdentifierOut AssetID;
  int64_t Quantity;
  int64_t TradedQuantity;
  int64_t LeavesQuantity;
  double Price;
  double StopPrice;
  double AveragePrice;
  uint8_t OrderSide;
  uint8_t OrderType;
  uint8_t OrderStatus;
  uint8_t ValidityType;
  TSystemTime Date;
  TSystemTime LastUpdate;
  TSystemTime CloseDate;
  TSystemTime ValidityDate;
  char16_t* TextMessage;
  int32_t TextMessageLength;
  int64_t EventID; /* from version 1 */
} TConnectorOrderOut;

/* One asset's position in an account, as GetPositionV2 fills it. */
typedef struct TConnectorTradingAccountPosition {
  uint8_t Version;                       /* 0, 1 or 2 */
  TConnectorAccountIdentifier AccountID; /* in */
  TConnectorAssetIdentifier AssetID;     /* in */
  int64_t OpenQuantity;
  double OpenAveragePrice;
  uint8_t OpenSide;
  double DailyAverageSellPrice;
  int64_t DailySellQuantity;
  double DailyAverageBuyPrice;
  int64_t DailyBuyQuantity;
  int64_t DailyQuantityD1; /* custody that settles on D+1, and so on */
  int64_t DailyQuantityD2;
  int64_t DailyQuantityD3;
  int64_t DailyQuantityBlocked;
  int64_t DailyQuantityPending;
  int64_t DailyQuantityAlloc;
  int64_t DailyQuantityProvision;
  int64_t DailyQuantity; /* held in all */
  int64_t DailyQuantityAvailable;
  uint8_t PositionType; /* in, from version 1: 1 intraday, 2 consolidated; version 0 reads intraday */
  int64_t EventID;      /* from version 2: of the position's last event */
} TConnectorTradingAccountPosition;

/* Flags of TConnectorAccountDetail. */
enum { VELMAR_ACCOUNT_IS_SUB_ACCOUNT = 1, VELMAR_ACCOUNT_SUB_ACCOUNT_ENABLED = 2 };

/* The names and kind of an account or sub-account. */
typedef struct TConnectorAccountDetail {
  uint8_t Version; /* 0 or 1 */
  TConnectorAccountIdentifier AccountID;
  char16_t* BrokerName;
  int32_t BrokerNameLength;
  char16_t* OwnerName;
  int32_t OwnerNameLength;
  char16_t* SubOwnerName;
  int32_t SubOwnerNameLength;
  uint32_t AccountFlags;
  uint8_t AccountType; /* from version 1: 0 owner, 1 assessor, 2 master, 3 sub-account, 4 risk master, 5 prop office,
                          6 prop manager */
} TConnectorAccountDetail;

/* ---- Callbacks: the session ---- */

typedef void (*TCallback)(void);

/* Runs on the thread where the error happened. */
typedef void (*TErrorCallback)(const char16_t* pwcMessage);

/* A VELMAR_STATE_ type and its new value. A stall and its end come on a watchdog thread, and the three states of
   DLLFinalize on its caller's. */
typedef void (*TStateCallback)(int32_t nStateType, int32_t nActResult);

/* The new TSystemHealthState. Runs on a watchdog thread. */
typedef void (*TSystemHealthCallback)(int32_t nState);

/* ---- Callbacks: market data. A flag of type char16_t holds 0 or 1. ---- */

/* Three answers to one request for an asset's information, from the shortest to the fullest. */
typedef void (*TAssetListCallback)(TAssetIDRec rAssetID, const char16_t* pwcName);
typedef void (*TAssetListInfoCallback)(TAssetIDRec rAssetID, const char16_t* strName, const char16_t* strDescription,
                                       int64_t nMinOrderQtd, int64_t nMaxOrderQtd, int64_t nLote,
                                       int32_t stSecurityType, int32_t ssSecuritySubType, double sMinPriceIncrement,
                                       double sContractMultiplier, const char16_t* strDate, const char16_t* strISIN);
typedef void (*TAssetListInfoCallbackV2)(TAssetIDRec rAssetID, const char16_t* strName, const char16_t* strDescription,
                                         int64_t nMinOrderQtd, int64_t nMaxOrderQtd, int64_t nLote,
                                         int32_t stSecurityType, int32_t ssSecuritySubType, double sMinPriceIncrement,
                                         double sContractMultiplier, const char16_t* strDate, const char16_t* strISIN,
                                         const char16_t* strSetor, const char16_t* strSubSetor,
                                         const char16_t* strSegmento);

/* The server does not know an asset that was asked for. */
typedef void (*TInvalidTickerCallback)(const TConnectorAssetIdentifier* AssetID);

/* A trade as it happens. bIsEdit: it is earlier than the one delivered before it. */
typedef void (*TTradeCallback)(TAssetIDRec rAssetID, const char16_t* pwcDate, uint32_t nTradeNumber, double sPrice,
                               double sVol, int32_t nQtd, int32_t nBuyAgent, int32_t nSellAgent, int32_t nTradeType,
                               char16_t bIsEdit);

/* A trade of a history request. */
typedef void (*THistoryTradeCallback)(TAssetIDRec rAssetID, const char16_t* pwcDate, uint32_t nTradeNumber,
                                      double sPrice, double sVol, int32_t nQtd, int32_t nBuyAgent, int32_t nSellAgent,
                                      int32_t nTradeType);

/* A trade, live or of a history request, in the library's own form, with VELMAR_ITEM_ flags. */
typedef void (*TConnectorTradeCallback)(const TConnectorAssetIdentifier* a_Asset, const void* a_pTrade,
                                        uint32_t a_nFlags);

/* The same for an item of any series. */
typedef void (*TConnectorQuoteCallback)(const TConnectorSerieIdentifier* a_SerieID, const void* a_pQuote,
                                        uint32_t a_nFlags);

/* How much of a history request has arrived, in percent: for an asset's trades, and for any series. */
typedef void (*TProgressCallback)(TAssetIDRec rAssetID, int32_t nProgress);
typedef void (*TConnectorSerieProgressCallback)(const TConnectorSerieIdentifier* a_SerieID, int32_t a_nProgress);

/* The day's figures so far. The two limits are always 0. */
typedef void (*TDailyCallback)(TAssetIDRec rAssetID, const char16_t* pwcDate, double sOpen, double sHigh, double sLow,
                               double sClose, double sVol, double sAjuste, double sMaxLimit, double sMinLimit,
                               double sVolBuyer, double sVolSeller, int32_t nQtd, int32_t nNegocios,
                               int32_t nContratosOpen, int32_t nQtdBuyer, int32_t nQtdSeller, int32_t nNegBuyer,
                               int32_t nNegSeller);

/* A trade at another price than the one before it. */
typedef void (*TChangeCotation)(TAssetIDRec rAssetID, const char16_t* pwcDate, uint32_t nTradeNumber, double sPrice);

/* The asset's trading state changed; pwcDate is when trading restarts. */
typedef void (*TChangeStateTicker)(TAssetIDRec rAssetID, const char16_t* pwcDate, int32_t nState);

/* The price and quantity at which an auction would close now. */
typedef void (*TTheoreticalPriceCallback)(TAssetIDRec rAssetID, double dTheoreticalPrice, int64_t nTheoreticalQtd);

/* The best offer of one side. */
typedef void (*TTinyBookCallback)(TAssetIDRec rAssetID, double sPrice, int32_t nQtd, int32_t nSide);

/* A dividend, split or other corporate event. The second form has VELMAR_ADJUST_ flags; its dMult is always -9999. */
typedef void (*TAdjustHistoryCallback)(TAssetIDRec rAssetID, double sValue, const char16_t* strAdjustType,
                                       const char16_t* strObserv, const char16_t* dtAjuste, const char16_t* dtDeliber,
                                       const char16_t* dtPagamento, int32_t nAffectPrice);
typedef void (*TAdjustHistoryCallbackV2)(TAssetIDRec rAssetID, double sValue, const char16_t* strAdjustType,
                                         const char16_t* strObserv, const char16_t* dtAjuste, const char16_t* dtDeliber,
                                         const char16_t* dtPagamento, uint32_t nFlags, double dMult);

/* ---- Callbacks: books. Each array that is not null is yours, to be freed with FreePointer. ---- */

/* A change of one offer or, in the arrays, a part of the whole book. The second form has 64-bit quantities. */
typedef void (*TOfferBookCallback)(TAssetIDRec rAssetID, int32_t nAction, int32_t nPosition, int32_t Side, int32_t nQtd,
                                   int32_t nAgent, int64_t nOfferID, double sPrice, char16_t bHasPrice,
                                   char16_t bHasQtd, char16_t bHasDate, char16_t bHasOfferID, char16_t bHasAgent,
                                   const char16_t* pwcDate, void* pArraySell, void* pArrayBuy);
typedef void (*TOfferBookCallbackV2)(TAssetIDRec rAssetID, int32_t nAction, int32_t nPosition, int32_t Side,
                                     int64_t nQtd, int32_t nAgent, int64_t nOfferID, double sPrice, char16_t bHasPrice,
                                     char16_t bHasQtd, char16_t bHasDate, char16_t bHasOfferID, char16_t bHasAgent,
                                     const char16_t* pwcDate, void* pArraySell, void* pArrayBuy);

/* A change of one price level or, in the arrays, the whole book. The second form has 64-bit quantities. */
typedef void (*TPriceBookCallback)(TAssetIDRec rAssetID, int32_t nAction, int32_t nPosition, int32_t Side,
                                   int32_t nQtds, int32_t nCount, double sPrice, void* pArraySell, void* pArrayBuy);
typedef void (*TPriceBookCallbackV2)(TAssetIDRec rAssetID, int32_t nAction, int32_t nPosition, int32_t Side,
                                     int64_t nQtds, int64_t nCount, double sPrice, void* pArraySell, void* pArrayBuy);

/* Only says where the price book changed, with a VELMAR_DEPTH_ code: read the levels from the library. */
typedef void (*TConnectorPriceDepthCallback)(const TConnectorAssetIdentifier* a_AssetID, uint8_t a_Side,
                                             int32_t a_nPosition, uint8_t a_UpdateType);

/* ---- Callbacks: routing ---- */

/* An account is known or changed. It also stands in for the position callback while that is not set. */
typedef void (*TAccountCallback)(int32_t nCorretora, const char16_t* CorretoraNomeCompleto, const char16_t* AccountID,
                                 const char16_t* NomeTitular);

/* A broker's list of accounts has arrived; Changed is -1 when it differs from the last, else 0. */
typedef void (*TConnectorBrokerAccountListCallback)(int32_t BrokerID, int32_t Changed);

/* An account's list of sub-accounts has arrived. */
typedef void (*TConnectorBrokerSubAccountListCallback)(const TConnectorAccountIdentifier* a_AccountID);

/* A position changed. For the account as a whole, the asset's texts are empty and a_EventID is -1. */
typedef void (*TConnectorAssetPositionListCallback)(const TConnectorAccountIdentifier* a_AccountID,
                                                    const TConnectorAssetIdentifier* a_AssetID, int64_t a_EventID);

/* One order of an account's history. */
typedef void (*THistoryCallback)(TAssetIDRec rAssetID, int32_t nCorretora, int32_t nQtd, int32_t nTradedQtd,
                                 int32_t nLeavesQtd, int32_t nSide, double sPrice, double sStopPrice, double sAvgPrice,
                                 int64_t nVelmarID, const char16_t* TipoOrdem, const char16_t* Conta,
                                 const char16_t* Titular, const char16_t* ClOrdID, const char16_t* Status,
                                 const char16_t* Date);
typedef void (*THistoryCallbackV2)(TAssetIDRec rAssetID, int32_t nCorretora, int32_t nQtd, int32_t nTradedQtd,
                                   int32_t nLeavesQtd, int32_t nSide, int32_t nValidity, double sPrice,
                                   double sStopPrice, double sAvgPrice, int64_t nVelmarID, const char16_t* TipoOrdem,
                                   const char16_t* Conta, const char16_t* Titular, const char16_t* ClOrdID,
                                   const char16_t* Status, const char16_t* Date, const char16_t* LastUpdate,
                                   const char16_t* CloseDate, const char16_t* ValidityDate);

/* An account's order history has arrived. While this is set, its orders are not reported one by one. */
typedef void (*TConnectorAccountCallback)(const TConnectorAccountIdentifier* a_AccountID);

/* An order changed. */
typedef void (*TOrderChangeCallback)(TAssetIDRec rAssetID, int32_t nCorretora, int32_t nQtd, int32_t nTradedQtd,
                                     int32_t nLeavesQtd, int32_t nSide, double sPrice, double sStopPrice,
                                     double sAvgPrice, int64_t nVelmarID, const char16_t* TipoOrdem,
                                     const char16_t* Conta, const char16_t* Titular, const char16_t* ClOrdID,
                                     const char16_t* Status, const char16_t* Date, const char16_t* TextMessage);
typedef void (*TOrderChangeCallbackV2)(TAssetIDRec rAssetID, int32_t nCorretora, int32_t nQtd, int32_t nTradedQtd,
                                       int32_t nLeavesQtd, int32_t nSide, int32_t nValidity, double sPrice,
                                       double sStopPrice, double sAvgPrice, int64_t nVelmarID,
                                       const char16_t* TipoOrdem, const char16_t* Conta, const char16_t* Titular,
                                       const char16_t* ClOrdID, const char16_t* Status, const char16_t* Date,
                                       const char16_t* LastUpdate, const char16_t* CloseDate,
                                       const char16_t* ValidityDate, const char16_t* TextMessage);

/* An order changed, or came with a history: ask the library for its details. */
typedef void (*TConnectorOrderCallback)(const TConnectorOrderIdentifier* a_OrderID);

/* Each step of a trading request. */
typedef void (*TConnectorTradingMessageResultCallback)(const TConnectorTradingMessageResult* a_pResult);

/* Each text from a broker, and each error text of the library's routing. */
typedef void (*TKrovanResultCallback)(const TKrovanResult* Result);

/* Runs on the thread that enumerates, with the a_Param that it gave. Return 0 to stop. */
typedef int32_t (*TConnectorEnumerateOrdersProc)(const TConnectorOrder* a_Order, intptr_t a_Param);
typedef int32_t (*TConnectorEnumeratePositionAssetsProc)(const TConnectorAssetIdentifier* a_AssetID, intptr_t a_Param);

/* ---- Life cycle ---- */

/* An initialiser returns at once, with BV_OK or BV_INTERNAL_ERROR; start-up and login go on in the background. Most
   functions answer BV_NOT_INITIALIZED until the initialised callback, and those that need a session until the
   after-login callback. Any callback may be null. Until DLLFinalize, further initialisers answer BV_OK and change
   nothing. */

/* Logs in for market data and order routing. */
VELMAR_API int32_t DLLInitializeLogin(const char16_t* user, const char16_t* password, TStateCallback stateCallback,
                                      THistoryCallback historyCallback, TOrderChangeCallback orderChangeCallback,
                                      TAccountCallback accountCallback, TTradeCallback tradeCallback,
                                      TDailyCallback dailyCallback, TPriceBookCallback priceBookCallback,
                                      TOfferBookCallback offerBookCallback, THistoryTradeCallback historyTradeCallback,
                                      TProgressCallback progressCallback, TTinyBookCallback tinyBookCallback);

/* Logs in for market data alone: the routing functions answer BV_MARKET_ONLY. */
VELMAR_API int32_t DLLInitializeMarketLogin(const char16_t* user, const char16_t* password,
                                            TStateCallback stateCallback, TTradeCallback tradeCallback,
                                            TDailyCallback dailyCallback, TPriceBookCallback priceBookCallback,
                                            TOfferBookCallback offerBookCallback,
                                            THistoryTradeCallback historyTradeCallback,
                                            TProgressCallback progressCallback, TTinyBookCallback tinyBookCallback);

/* Starts with an empty user and password. */
VELMAR_API int32_t InitializeCustom(TStateCallback stateCallback);

/* Reports the states (0, 1), (1, 0) and (2, 0) on the calling thread, logs out, and returns when all the library's
   threads have ended; it may then be initialised again. BV_OK also when it was not initialised; BV_INTERNAL_ERROR, and
   nothing happens, from inside a callback. The routing server first has up to 5 s to answer the orders, changes and
   cancels still on their way; each that it has not answered then ends as not sent, as when the routing connection is
   lost: a trading message result of code 1, and an order callback with the order not created, or, for a change or a
   cancel, as it was before. */
VELMAR_API int32_t DLLFinalize(void);

/* ---- Callback setters. Null clears a callback. Keep the old one callable until a call under way has ended. ---- */

/* These two work at any time, always answer BV_OK and outlast DLLFinalize. The first is called once per
   initialisation, when the start-up before login is over. */
VELMAR_API int32_t SetInitializedCallback(TCallback callback);
VELMAR_API int32_t SetErrorCallback(TErrorCallback callback);

/* The others answer BV_OK from the return of an initialiser until DLLFinalize, which forgets them, and
   BV_NOT_INITIALIZED otherwise. The after-login callback is called after every successful login. */
VELMAR_API int32_t SetStateCallback(TStateCallback callback);
VELMAR_API int32_t SetHealthCallback(TSystemHealthCallback callback);
VELMAR_API int32_t SetInitializedAfterLoginCallback(TCallback callback);

VELMAR_API int32_t SetAssetListCallback(TAssetListCallback callback);
VELMAR_API int32_t SetAssetListInfoCallback(TAssetListInfoCallback callback);
VELMAR_API int32_t SetAssetListInfoCallbackV2(TAssetListInfoCallbackV2 callback);
VELMAR_API int32_t SetInvalidTickerCallback(TInvalidTickerCallback callback);
VELMAR_API int32_t SetTradeCallback(TTradeCallback callback);
VELMAR_API int32_t SetTradeCallbackV2(TConnectorTradeCallback callback);
VELMAR_API int32_t SetHistoryTradeCallback(THistoryTradeCallback callback);
VELMAR_API int32_t SetHistoryTradeCallbackV2(TConnectorTradeCallback callback);
VELMAR_API int32_t SetSerieProgressCallback(TProgressCallback callback);
VELMAR_API int32_t SetDailyCallback(TDailyCallback callback);
VELMAR_API int32_t SetTheoreticalPriceCallback(TTheoreticalPriceCallback callback);
VELMAR_API int32_t SetTinyBookCallback(TTinyBookCallback callback);
VELMAR_API int32_t SetChangeCotationCallback(TChangeCotation callback);
VELMAR_API int32_t SetChangeStateTickerCallback(TChangeStateTicker callback);
VELMAR_API int32_t SetAdjustHistoryCallback(TAdjustHistoryCallback callback);
VELMAR_API int32_t SetAdjustHistoryCallbackV2(TAdjustHistoryCallbackV2 callback);

VELMAR_API int32_t SetOfferBookCallback(TOfferBookCallback callback);
VELMAR_API int32_t SetOfferBookCallbackV2(TOfferBookCallbackV2 callback);
VELMAR_API int32_t SetPriceBookCallback(TPriceBookCallback callback);
VELMAR_API int32_t SetPriceBookCallbackV2(TPriceBookCallbackV2 callback);
VELMAR_API int32_t SetPriceDepthCallback(TConnectorPriceDepthCallback callback);

VELMAR_API int32_t SetAccountCallback(TAccountCallback callback);
VELMAR_API int32_t SetBrokerAccountListChangedCallback(TConnectorBrokerAccountListCallback callback);
VELMAR_API int32_t SetBrokerSubAccountListChangedCallback(TConnectorBrokerSubAccountListCallback callback);
VELMAR_API int32_t SetAssetPositionListCallback(TConnectorAssetPositionListCallback callback);
VELMAR_API int32_t SetHistoryCallback(THistoryCallback callback);
VELMAR_API int32_t SetHistoryCallbackV2(THistoryCallbackV2 callback);
VELMAR_API int32_t SetOrderHistoryCallback(TConnectorAccountCallback callback);
VELMAR_API int32_t SetOrderChangeCallback(TOrderChangeCallback callback);
VELMAR_API int32_t SetOrderChangeCallbackV2(TOrderChangeCallbackV2 callback);
VELMAR_API int32_t SetOrderCallback(TConnectorOrderCallback callback);
VELMAR_API int32_t SetTradingMessageResultCallback(TConnectorTradingMessageResultCallback callback);
VELMAR_API int32_t SetKrovanResultCallback(TKrovanResultCallback callback);

/* ---- Market data ---- */

/* A subscription only registers the asset: its data arrives through the callbacks, on the connector thread. The
   first generation names an asset by ticker and exchange ("PETR4", "B"), both upper-cased; an empty ticker, or an
   exchange that is empty, "0" or " ", answers BV_INVALID_ARGS. Before the initialised callback the answer is
   BV_NOT_INITIALIZED, and a subscription before the after-login callback answers BV_INTERNAL_ERROR. An asset that the
   server has said is unknown answers BV_INVALID_TICKER. */

/* Trades (trade callbacks, change of price), daily values and the tiny book. */
VELMAR_API int32_t SubscribeTicker(const char16_t* ticker, const char16_t* exchange);
VELMAR_API int32_t UnsubscribeTicker(const char16_t* ticker, const char16_t* exchange);
/* The price book, level by level with the whole sides in arrays, and the price-depth notifications. */
VELMAR_API int32_t SubscribePriceBook(const char16_t* ticker, const char16_t* exchange);
VELMAR_API int32_t UnsubscribePriceBook(const char16_t* ticker, const char16_t* exchange);
/* The offer book, offer by offer; a full book comes in arrays of at most 610 offers a side. */
VELMAR_API int32_t SubscribeOfferBook(const char16_t* ticker, const char16_t* exchange);
VELMAR_API int32_t UnsubscribeOfferBook(const char16_t* ticker, const char16_t* exchange);
/* Corporate events. BV_NOT_INITIALIZED while neither adjustment callback is set. */
VELMAR_API int32_t SubscribeAdjustHistory(const char16_t* ticker, const char16_t* exchange);
VELMAR_API int32_t UnsubscribeAdjustHistory(const char16_t* ticker, const char16_t* exchange);

/* Asks for the trades from start to end ("dd/mm/yyyy hh:nn:ss.zzz", read with the language's date order), from the
   trade numbered startNumber to endNumber; they come through the history-trade and progress callbacks, the last
   with VELMAR_ITEM_IS_LAST and progress 100. A start before the day 30 days ago answers BV_HISTORY_PERIOD_LIMIT. A
   date that does not parse, and a ticker beginning with "WIN" or "WDO" over 10 days or more, answer
   BV_INVALID_ARGS. */
VELMAR_API int32_t GetSerieHistory(const char16_t* ticker, const char16_t* exchange, const char16_t* start,
                                   const char16_t* end, uint32_t startNumber, uint32_t endNumber);
/* The same, from the first trade of start to the last of end. */
VELMAR_API int32_t GetHistoryTrades(const char16_t* ticker, const char16_t* exchange, const char16_t* start,
                                    const char16_t* end);

/* The last daily close, adjusted for corporate events when adjusted is not 0. BV_WAITING_SERVER until the asset's
   quote has arrived, BV_INVALID_ARGS for an asset that cannot be had or a null value. */
VELMAR_API int32_t GetLastDailyClose(const char16_t* ticker, const char16_t* exchange, double* value, int32_t adjusted);

/* Asks for the asset's information, which comes once through the asset-list callbacks (information, its second
   form, then the name). BV_NOT_INITIALIZED while none of the three is set. */
VELMAR_API int32_t RequestTickerInfo(const char16_t* ticker, const char16_t* exchange);

/* The full or the short name of a broker (agent), or its number when the table lacks it; "Not_Initialized" before
   the initialised callback. The text is valid until the same thread calls one of these two again. */
VELMAR_API const char16_t* GetAgentNameByID(int32_t agentID);
VELMAR_API const char16_t* GetAgentShortNameByID(int32_t agentID);

/* Flags of the two below. */
enum { VELMAR_AGENT_SHORT_NAME = 1 };

/* The length of the name in UTF-16 units, BV_NOT_FOUND for an agent that the table lacks. */
VELMAR_API int32_t GetAgentNameLength(int32_t agentID, uint32_t flags);
/* Copies the name, without a NUL, when capacity (in UTF-16 units) is at least its length, and answers the length in
   every case: call again with a larger buffer when it exceeds capacity. */
VELMAR_API int32_t GetAgentName(int32_t capacity, int32_t agentID, char16_t* buffer, uint32_t flags);

/* The second generation. A null asset or output answers BV_INVALID_ARGS, an output record of another Version
   BV_VERSION_NOT_SUPPORTED. */

/* Takes apart a trade that a TConnectorTradeCallback received, during that call and on its thread; any other pointer
   answers BV_INVALID_ARGS. */
VELMAR_API int32_t TranslateTrade(const void* trade, TConnectorTrade* result);

/* The price book by notifications only (TConnectorPriceDepthCallback), after which the host reads the levels with
   the three functions below. It shares its subscription with SubscribePriceBook. */
VELMAR_API int32_t SubscribePriceDepth(const TConnectorAssetIdentifier* asset);
VELMAR_API int32_t UnsubscribePriceDepth(const TConnectorAssetIdentifier* asset);
/* The number of price levels of a side (0 buy, any other value sell); during an auction the crossing levels count as
   one. BV_NOT_FOUND for an asset that the library does not hold (subscribe it first), BV_INVALID_TICKER for one that
   the server does not know. */
VELMAR_API int32_t GetPriceDepthSideCount(const TConnectorAssetIdentifier* asset, uint8_t side);
/* The level at a position of a side, 0 being the best; all zero beyond the last. */
VELMAR_API int32_t GetPriceGroup(const TConnectorAssetIdentifier* asset, uint8_t side, int32_t position,
                                 TConnectorPriceGroup* group);
/* The price and quantity at which the auction would close now. */
VELMAR_API int32_t GetTheoreticalValues(const TConnectorAssetIdentifier* asset, double* price, int64_t* quantity);

/* ---- Routing: order entry ----

   A send answers the new order's local id, or a failure code extended with its sign. The first generation names the
   account by its id and its broker's id as a decimal text, the asset by ticker and exchange, and answers
   BV_INVALID_ARGS to most failures; a routing password goes in clear and leaves only as its digest. The results of a
   request reach the trading-message-result and order callbacks. */
VELMAR_API int64_t SendBuyOrder(const char16_t* account, const char16_t* broker, const char16_t* password,
                                const char16_t* ticker, const char16_t* exchange, double price, int32_t quantity);
VELMAR_API int64_t SendSellOrder(const char16_t* account, const char16_t* broker, const char16_t* password,
                                 const char16_t* ticker, const char16_t* exchange, double price, int32_t quantity);
/* A stop-limit order: price is the limit and stopPrice the trigger. */
VELMAR_API int64_t SendStopBuyOrder(const char16_t* account, const char16_t* broker, const char16_t* password,
                                    const char16_t* ticker, const char16_t* exchange, double price, double stopPrice,
                                    int32_t quantity);
VELMAR_API int64_t SendStopSellOrder(const char16_t* account, const char16_t* broker, const char16_t* password,
                                     const char16_t* ticker, const char16_t* exchange, double price, double stopPrice,
                                     int32_t quantity);
VELMAR_API int64_t SendMarketBuyOrder(const char16_t* account, const char16_t* broker, const char16_t* password,
                                      const char16_t* ticker, const char16_t* exchange, int32_t quantity);
VELMAR_API int64_t SendMarketSellOrder(const char16_t* account, const char16_t* broker, const char16_t* password,
                                       const char16_t* ticker, const char16_t* exchange, int32_t quantity);
/* The new price of a stop-limit order is its new trigger, and its limit keeps its distance. BV_NOT_INITIALIZED also
   for an unknown account. */
VELMAR_API int32_t SendChangeOrder(const char16_t* account, const char16_t* broker, const char16_t* password,
                                   const char16_t* clOrdID, double price, int32_t quantity);
/* The password comes last here. */
VELMAR_API int32_t SendCancelOrder(const char16_t* account, const char16_t* broker, const char16_t* clOrdID,
                                   const char16_t* password);
/* Whether orders go as day trades where the broker offers them on the asset's exchange. */
VELMAR_API int32_t SetDayTrade(int32_t flag);

/* The second generation: BV_NO_PASSWORD for a password of blanks, BV_NOT_FOUND for an unknown account or order,
   BV_OUT_OF_RANGE for an order type or side that the record's version does not have. SendOrder, SendChangeOrderV2
   and SendCancelOrderV2 answer BV_NO_LOGIN while the account's broker is not connected, and the last two
   BV_WAITING_SERVER for an order that the server has not acknowledged yet. */
VELMAR_API int64_t SendOrder(TConnectorSendOrder* order);
VELMAR_API int32_t SendChangeOrderV2(TConnectorChangeOrder* change);
VELMAR_API int32_t SendCancelOrderV2(TConnectorCancelOrder* cancel);
/* Cancel the open orders of the account in the asset, or all of them, and close the account's position in the asset
   with an order at the price or at market; the zeroing answers the new order's local id. The zeroing of the second
   generation answers BV_NO_POSITION when the account holds nothing in the asset. */
VELMAR_API int32_t SendCancelOrders(const char16_t* account, const char16_t* broker, const char16_t* password,
                                    const char16_t* ticker, const char16_t* exchange);
VELMAR_API int32_t SendCancelAllOrders(const char16_t* account, const char16_t* broker, const char16_t* password);
VELMAR_API int64_t SendZeroPosition(const char16_t* account, const char16_t* broker, const char16_t* ticker,
                                    const char16_t* exchange, const char16_t* password, double price);
VELMAR_API int64_t SendZeroPositionAtMarket(const char16_t* account, const char16_t* broker, const char16_t* ticker,
                                            const char16_t* exchange, const char16_t* password);
VELMAR_API int32_t SendCancelOrdersV2(TConnectorCancelOrders* cancel);
VELMAR_API int32_t SendCancelAllOrdersV2(TConnectorCancelAllOrders* cancel);
VELMAR_API int64_t SendZeroPositionV2(TConnectorZeroPosition* zero);

/* ---- Routing: accounts, orders and positions ----

   The routing functions answer BV_NOT_INITIALIZED before the initialised callback and BV_MARKET_ONLY after
   DLLInitializeMarketLogin or before the first login. An account named by a TConnectorAccountIdentifier that the
   library does not know answers BV_NOT_FOUND. The first generation names an account by its id and its broker's id as
   a decimal text. */

/* Calls the account callback, on this thread, for every account of every broker. BV_NOT_FOUND when there is none. */
VELMAR_API int32_t GetAccount(void);

/* The number of accounts of all brokers, or of one. */
VELMAR_API int32_t GetAccountCount(void);
VELMAR_API int32_t GetAccountCountByBroker(int32_t brokerID);
/* Fill count elements of accounts from index startIndex with the accounts that follow the first accountOffset of all
   brokers (of one broker), in the order of the brokers and of their accounts. They answer how many they wrote;
   BV_OUT_OF_RANGE for an offset or start index below 0, or an offset at or past the last account, and BV_INVALID_ARGS
   for a null array. Nothing is written on failure. */
VELMAR_API int32_t GetAccounts(int32_t accountOffset, int32_t startIndex, int32_t count,
                               TConnectorTradingAccountOut* accounts);
VELMAR_API int32_t GetAccountsByBroker(int32_t brokerID, int32_t accountOffset, int32_t startIndex, int32_t count,
                                       TConnectorTradingAccountOut* accounts);
/* The same for the sub-accounts of a master account; BV_NOT_MASTER_ACCOUNT when it is itself a sub-account. */
VELMAR_API int32_t GetSubAccountCount(const TConnectorAccountIdentifier* masterAccountID);
VELMAR_API int32_t GetSubAccounts(const TConnectorAccountIdentifier* masterAccountID, int32_t subAccountOffset,
                                  int32_t startIndex, int32_t count, TConnectorTradingAccountOut* accounts);
VELMAR_API int32_t GetAccountDetails(TConnectorAccountDetail* account);

/* The intraday position of an asset in an account, in a buffer for FreePointer: a count (0 or 1), the size in bytes,
   then, with a position, the broker id, the account id, the holder and the ticker (each a 16-bit byte count and
   Windows-1252 bytes), the open quantity, average price, the day's sell average and quantity, buy average and
   quantity, nine custody quantities as in TConnectorTradingAccountPosition, and the open side; packed, quantities
   in 32 bits. Null for missing or malformed texts. */
VELMAR_API void* GetPosition(const char16_t* account, const char16_t* broker, const char16_t* ticker,
                             const char16_t* exchange);
/* BV_NO_POSITION when the account holds none in the asset. */
VELMAR_API int32_t GetPositionV2(TConnectorTradingAccountPosition* position);
/* Calls callback with each asset of the account's position, once for each hedge id, on this thread, until it answers
   0. reserved is not read. */
VELMAR_API int32_t EnumerateAllPositionAssets(const TConnectorAccountIdentifier* accountID, int32_t reserved,
                                              intptr_t param, TConnectorEnumeratePositionAssetsProc callback);

/* Call the order-change callbacks, both generations, on this thread, for an order of any broker. BV_INVALID_ARGS
   for an order that the library does not know. */
VELMAR_API int32_t GetOrder(const char16_t* clOrdID);
VELMAR_API int32_t GetOrderVelmarID(int64_t localOrderID);
VELMAR_API int32_t GetOrderDetails(TConnectorOrderOut* order);

/* Orders of an account from the day of start to the end of the day of end ("dd/mm/yyyy", read with the language's
   date order), through the history callbacks and the order callback, on this thread. BV_WAITING_SERVER while the
   library is still asking the server for those days: call again later. */
VELMAR_API int32_t GetOrders(const char16_t* account, const char16_t* broker, const char16_t* start,
                             const char16_t* end);

/* The second generation names the account by broker and account id; a sub-account id keeps the orders of that
   sub-account only. An interval ends no later than the server's clock, and starts no later than it ends
   (BV_OUT_OF_RANGE); a date of all zeros is none. */
/* BV_OK when the library holds the account's orders of those days, else BV_WAITING_SERVER: it asks the server. */
VELMAR_API int32_t HasOrdersInInterval(const TConnectorAccountIdentifier* accountID, const TSystemTime* start,
                                       const TSystemTime* end);
/* Calls callback with each order of the interval, or of today and the history, on this thread, until it answers 0.
   orderVersion is the Version of the TConnectorOrder that it gets. */
VELMAR_API int32_t EnumerateOrdersByInterval(const TConnectorAccountIdentifier* accountID, uint8_t orderVersion,
                                             const TSystemTime* start, const TSystemTime* end, intptr_t param,
                                             TConnectorEnumerateOrdersProc callback);
VELMAR_API int32_t EnumerateAllOrders(const TConnectorAccountIdentifier* accountID, uint8_t orderVersion,
                                      intptr_t param, TConnectorEnumerateOrdersProc callback);

/* ---- Clock, health and diagnostics ---- */

/* The server's time now (the machine's until a server has told it), whole and taken apart. No pointer may be null.
   BV_NOT_INITIALIZED, and nothing is written, before an initialiser. */
VELMAR_API int32_t GetServerClock(double* date, int32_t* year, int32_t* month, int32_t* day, int32_t* hour,
                                  int32_t* minute, int32_t* second, int32_t* millisecond);

/* Stores the TSystemHealthState; 0, with BV_NOT_INITIALIZED, before an initialiser. Answers even while frozen. */
VELMAR_API int32_t GetHealthStatus(int32_t* state);

/* Frees, once, a book array or a position buffer that the library handed over. `size` is not used, and null is
   ignored. Always BV_OK. */
VELMAR_API int32_t FreePointer(void* pointer, int32_t size);

/* The module, function and source line of a code address, as far as they are known; null on failure. Works at any
   time. The text is valid until the same thread calls this again. */
VELMAR_API const char16_t* GetLocationInfo(const void* address);

/* These four are accepted and have no effect: the servers come from the server lists of the configuration folder. The
   first two always answer BV_OK, the last two BV_NOT_INITIALIZED before an initialiser. */
VELMAR_API int32_t SetServerAndPort(const char16_t* server, const char16_t* port);
VELMAR_API int32_t SetServerAndPortRoteamento(const char16_t* server, const char16_t* port);
VELMAR_API int32_t SetEnabledHistOrder(int32_t enabled);
VELMAR_API int32_t SetEnabledLogToDebug(int32_t enabled);

#ifdef __cplusplus
}
#endif

#endif /* VELMAR_VELMAR_H */
