/* The offsets and sizes that 32-bit hosts are compiled against. Only compiled, never run. */
#include <stddef.h>

#include "velmar/velmar.h"

/* Both macros are checked by the compiler: a mismatch stops the build with the type, or the type
   and field, as its message. An offset here is part of the binary contract with hosts already
   compiled, so a failing line calls for a change to the struct, not to the number. */
#define SIZE(type, size) _Static_assert(sizeof(type) == size, #type)
#define AT(type, field, offset) _Static_assert(offsetof(type, field) == offset, #type "." #field)

/* Holds only in a 32-bit build. The offsets below count on it: a 64-bit compile stops here. */
SIZE(void*, 4);
SIZE(char16_t, 2);
SIZE(TSystemHealthState, 1);
SIZE(TSystemTime, 16);

/* Has no Version in front, so the first pointer is at 0 and each field takes 4 bytes: 3 * 4 = 12. */
SIZE(TAssetIDRec, 12);
AT(TAssetIDRec, pchTicker, 0);
AT(TAssetIDRec, pchBolsa, 4);
AT(TAssetIDRec, nFeed, 8);

SIZE(TConnectorAssetIdentifier, 16);
AT(TConnectorAssetIdentifier, Version, 0);
AT(TConnectorAssetIdentifier, Ticker, 4);
AT(TConnectorAssetIdentifier, Exchange, 8);
AT(TConnectorAssetIdentifier, FeedType, 12);

SIZE(TConnectorIntervalIdentifier, 12);
AT(TConnectorIntervalIdentifier, Version, 0);
/* Directly behind Version, with no gap; Offset then starts at the next multiple of 4. */
AT(TConnectorIntervalIdentifier, IntervalType, 1);
AT(TConnectorIntervalIdentifier, Offset, 4);
AT(TConnectorIntervalIdentifier, Factor, 8);

/* Holds two structs checked above by value, so their sizes show in its offsets: 4 + 16 = 20 for
   IntervalID, and 20 + 12 = 32 for AdjustType. A field added to either would move what follows it
   here. */
SIZE(TConnectorSerieIdentifier, 36);
AT(TConnectorSerieIdentifier, Version, 0);
AT(TConnectorSerieIdentifier, AssetID, 4);
AT(TConnectorSerieIdentifier, IntervalID, 20);
AT(TConnectorSerieIdentifier, AdjustType, 32);

SIZE(TConnectorAccountIdentifier, 24);
AT(TConnectorAccountIdentifier, Version, 0);
AT(TConnectorAccountIdentifier, BrokerID, 4);
AT(TConnectorAccountIdentifier, AccountID, 8);
AT(TConnectorAccountIdentifier, SubAccountID, 12);
AT(TConnectorAccountIdentifier, Reserved, 16);

SIZE(TConnectorOrderIdentifier, 24);
AT(TConnectorOrderIdentifier, Version, 0);
/* The first field after Version is at 8, not 4: the layout needs 8-byte alignment here. A 32-bit
   target that aligns 64-bit members to 4 inside structs, as Linux on i386 does by default, needs
   that alignment asked for. */
AT(TConnectorOrderIdentifier, LocalOrderID, 8);
AT(TConnectorOrderIdentifier, ClOrderID, 16);

/* The nested identifiers set the first offsets: 8 + 24 = 32 for AccountID, 32 + 24 = 56 for
   AssetID and 56 + 16 = 72 for Quantity. */
SIZE(TConnectorOrder, 200);
AT(TConnectorOrder, Version, 0);
AT(TConnectorOrder, OrderID, 8);
AT(TConnectorOrder, AccountID, 32);
AT(TConnectorOrder, AssetID, 56);
AT(TConnectorOrder, Quantity, 72);
AT(TConnectorOrder, TradedQuantity, 80);
AT(TConnectorOrder, LeavesQuantity, 88);
AT(TConnectorOrder, Price, 96);
AT(TConnectorOrder, StopPrice, 104);
AT(TConnectorOrder, AveragePrice, 112);
/* Four one-byte fields fill 120 to 123, so the dates start at 124 without padding. Each
   TSystemTime takes 16 bytes: 124, 140, 156, 172, and TextMessage at 188. Widening one of the four
   would shift everything after it. */
AT(TConnectorOrder, OrderSide, 120);
AT(TConnectorOrder, OrderType, 121);
AT(TConnectorOrder, OrderStatus, 122);
AT(TConnectorOrder, ValidityType, 123);
AT(TConnectorOrder, Date, 124);
AT(TConnectorOrder, LastUpdate, 140);
AT(TConnectorOrder, CloseDate, 156);
AT(TConnectorOrder, ValidityDate, 172);
AT(TConnectorOrder, TextMessage, 188);
AT(TConnectorOrder, EventID, 192);

SIZE(TConnectorTradingMessageResult, 56);
AT(TConnectorTradingMessageResult, Version, 0);
AT(TConnectorTradingMessageResult, BrokerID, 4);
AT(TConnectorTradingMessageResult, OrderID, 8);
/* The 24-byte OrderID from 8 ends exactly here. */
AT(TConnectorTradingMessageResult, MessageID, 32);
AT(TConnectorTradingMessageResult, ResultCode, 40);
AT(TConnectorTradingMessageResult, Message, 44);
AT(TConnectorTradingMessageResult, MessageLength, 48);

SIZE(TKrovanResult, 16);
AT(TKrovanResult, Version, 0);
AT(TKrovanResult, BrokerID, 4);
AT(TKrovanResult, MessageType, 8);
AT(TKrovanResult, Severity, 9);
/* MessageType and Severity take bytes 8 and 9; 10 and 11 are padding, as the pointer starts on a
   multiple of 4. */
AT(TKrovanResult, Message, 12);

SIZE(TConnectorTrade, 64);
AT(TConnectorTrade, Version, 0);
/* TSystemTime needs only 2-byte alignment, so it starts at 2 rather than 4. It ends at 18, and two
   bytes of padding bring TradeNumber to 20. */
AT(TConnectorTrade, TradeDate, 2);
AT(TConnectorTrade, TradeNumber, 20);
AT(TConnectorTrade, Price, 24);
AT(TConnectorTrade, Quantity, 32);
AT(TConnectorTrade, Volume, 40);
AT(TConnectorTrade, BuyAgent, 48);
AT(TConnectorTrade, SellAgent, 52);
AT(TConnectorTrade, TradeType, 56);

SIZE(TConnectorPriceGroup, 40);
AT(TConnectorPriceGroup, Version, 0);
AT(TConnectorPriceGroup, Price, 8);
AT(TConnectorPriceGroup, Count, 16);
AT(TConnectorPriceGroup, Quantity, 24);
AT(TConnectorPriceGroup, PriceGroupFlags, 32);

SIZE(TConnectorTradingAccountOut, 424);
AT(TConnectorTradingAccountOut, Version, 0);
AT(TConnectorTradingAccountOut, BrokerID, 4);
/* The text lies inside the struct, not behind a pointer: 208 - 8 = 200 bytes, or 100 units of
   char16_t. SubAccountID has the same room, from 212 to 412. This is why the struct takes 424
   bytes where TConnectorAccountIdentifier takes 24. */
AT(TConnectorTradingAccountOut, AccountID, 8);
AT(TConnectorTradingAccountOut, AccountIDLength, 208);
AT(TConnectorTradingAccountOut, SubAccountID, 212);
AT(TConnectorTradingAccountOut, SubAccountIDLength, 412);
AT(TConnectorTradingAccountOut, Reserved, 416);

AT(TConnectorAccountDetail, Version, 0);
AT(TConnectorAccountDetail, AccountID, 8);
AT(TConnectorAccountDetail, BrokerName, 32);
AT(TConnectorAccountDetail, BrokerNameLength, 36);
AT(TConnectorAccountDetail, OwnerName, 40);
AT(TConnectorAccountDetail, OwnerNameLength, 44);
AT(TConnectorAccountDetail, SubOwnerName, 48);
AT(TConnectorAccountDetail, SubOwnerNameLength, 52);
AT(TConnectorAccountDetail, AccountFlags, 56);
AT(TConnectorAccountDetail, AccountType, 60);

AT(TConnectorSendOrder, Version, 0);
AT(TConnectorSendOrder, AccountID, 8);
AT(TConnectorSendOrder, AssetID, 32);
AT(TConnectorSendOrder, Password, 48);
/* The type comes before the side here, while TConnectorOrder has the side first. Both are one byte
   wide, so swapping them would move no other field, and only these two lines would notice. */
AT(TConnectorSendOrder, OrderType, 52);
AT(TConnectorSendOrder, OrderSide, 53);
AT(TConnectorSendOrder, Price, 56);
AT(TConnectorSendOrder, StopPrice, 64);
AT(TConnectorSendOrder, Quantity, 72);
AT(TConnectorSendOrder, MessageID, 80);

AT(TConnectorChangeOrder, Version, 0);
AT(TConnectorChangeOrder, AccountID, 8);
AT(TConnectorChangeOrder, OrderID, 32);
AT(TConnectorChangeOrder, Password, 56);
/* Password ends at 60, and four bytes of padding bring the price to a multiple of 8. */
AT(TConnectorChangeOrder, Price, 64);
AT(TConnectorChangeOrder, StopPrice, 72);
AT(TConnectorChangeOrder, Quantity, 80);
AT(TConnectorChangeOrder, MessageID, 88);

AT(TConnectorCancelOrder, Version, 0);
AT(TConnectorCancelOrder, AccountID, 8);
AT(TConnectorCancelOrder, OrderID, 32);
AT(TConnectorCancelOrder, Password, 56);
AT(TConnectorCancelOrder, MessageID, 64);

/* Ticker and Exchange take 4 bytes each, as pointers do, and each is followed by its length, which
   makes 24 bytes instead of the 16 of TConnectorAssetIdentifier. */
SIZE(TConnectorAssetIdentifierOut, 24);
AT(TConnectorAssetIdentifierOut, Ticker, 4);
AT(TConnectorAssetIdentifierOut, TickerLength, 8);
AT(TConnectorAssetIdentifierOut, Exchange, 12);
AT(TConnectorAssetIdentifierOut, ExchangeLength, 16);
AT(TConnectorAssetIdentifierOut, FeedType, 20);

AT(TConnectorOrderOut, OrderID, 8);
AT(TConnectorOrderOut, AccountID, 32);
/* Follows from the large account struct: 32 + 424 = 456, and 456 + 24 = 480 for Quantity. From
   there to TextMessage the fields keep the order and spacing of TConnectorOrder, 408 bytes further
   on. */
AT(TConnectorOrderOut, AssetID, 456);
AT(TConnectorOrderOut, Quantity, 480);
AT(TConnectorOrderOut, TradedQuantity, 488);
AT(TConnectorOrderOut, LeavesQuantity, 496);
AT(TConnectorOrderOut, Price, 504);
AT(TConnectorOrderOut, StopPrice, 512);
AT(TConnectorOrderOut, AveragePrice, 520);
AT(TConnectorOrderOut, OrderSide, 528);
AT(TConnectorOrderOut, OrderType, 529);
AT(TConnectorOrderOut, OrderStatus, 530);
AT(TConnectorOrderOut, ValidityType, 531);
AT(TConnectorOrderOut, Date, 532);
AT(TConnectorOrderOut, LastUpdate, 548);
AT(TConnectorOrderOut, CloseDate, 564);
AT(TConnectorOrderOut, ValidityDate, 580);
AT(TConnectorOrderOut, TextMessage, 596);
AT(TConnectorOrderOut, TextMessageLength, 600);
/* TextMessageLength pushes the event's number past 604, to the next multiple of 8. */
AT(TConnectorOrderOut, EventID, 608);

SIZE(TConnectorTradingAccountPosition, 192);
AT(TConnectorTradingAccountPosition, AccountID, 8);
AT(TConnectorTradingAccountPosition, AssetID, 32);
AT(TConnectorTradingAccountPosition, OpenQuantity, 48);
AT(TConnectorTradingAccountPosition, OpenAveragePrice, 56);
AT(TConnectorTradingAccountPosition, OpenSide, 64);
AT(TConnectorTradingAccountPosition, DailyAverageSellPrice, 72);
AT(TConnectorTradingAccountPosition, DailySellQuantity, 80);
AT(TConnectorTradingAccountPosition, DailyAverageBuyPrice, 88);
AT(TConnectorTradingAccountPosition, DailyBuyQuantity, 96);
AT(TConnectorTradingAccountPosition, DailyQuantityD1, 104);
/* The 64 bytes from 104 to here are checked only as a total: a field added or widened among them
   shows up in this line. */
AT(TConnectorTradingAccountPosition, DailyQuantityAvailable, 168);
AT(TConnectorTradingAccountPosition, PositionType, 176);
AT(TConnectorTradingAccountPosition, EventID, 184);

AT(TConnectorCancelOrders, AccountID, 8);
AT(TConnectorCancelOrders, AssetID, 32);
AT(TConnectorCancelOrders, Password, 48);
AT(TConnectorCancelAllOrders, AccountID, 8);
/* With no AssetID in between, the password follows the account directly, at 8 + 24 = 32 instead of
   48. */
AT(TConnectorCancelAllOrders, Password, 32);
AT(TConnectorZeroPosition, AccountID, 8);
AT(TConnectorZeroPosition, AssetID, 32);
AT(TConnectorZeroPosition, Password, 48);
AT(TConnectorZeroPosition, Price, 56);
AT(TConnectorZeroPosition, PositionType, 64);
AT(TConnectorZeroPosition, MessageID, 72);
