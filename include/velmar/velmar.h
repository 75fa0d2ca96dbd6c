/* The public interface of VelmarDLL. Usable from C (C11 or later) and C++. */
#ifndef VELMAR_VELMAR_H
#define VELMAR_VELMAR_H

#include <stdint.h>

/* Result codes. Success is 0 and every failure is negative. A function that creates an order returns 64 bits instead:
   the local order id, or a failure code extended with its sign. */
#define BV_OK ((int32_t)0x00000000)
#define BV_INTERNAL_ERROR ((int32_t)0x80000001)
#define BV_NOT_INITIALIZED ((int32_t)0x80000002)
#define BV_INVALID_ARGS ((int32_t)0x80000003)
#define BV_WAITING_SERVER ((int32_t)0x80000004)
#define BV_NO_LOGIN ((int32_t)0x80000005)
#define BV_PASSWORD_HASH_SHA1 ((int32_t)0x80000007)
#define BV_PASSWORD_HASH_MD5 ((int32_t)0x80000008)
#define BV_OUT_OF_RANGE ((int32_t)0x80000009)
#define BV_MARKET_ONLY ((int32_t)0x8000000A)
#define BV_NO_POSITION ((int32_t)0x8000000B)
#define BV_NOT_FOUND ((int32_t)0x8000000C)
#define BV_VERSION_NOT_SUPPORTED ((int32_t)0x8000000D)
#define BV_OCO_NO_RULES ((int32_t)0x8000000E)
#define BV_EXCHANGE_UNKNOWN ((int32_t)0x8000000F)
#define BV_NO_OCO_DEFINED ((int32_t)0x80000010)
#define BV_INVALID_SERIE ((int32_t)0x80000011)
#define BV_NOT_HARD_LOGOUT ((int32_t)0x80000013)
#define BV_SERIE_NO_HISTORY ((int32_t)0x80000014)
#define BV_ASSET_NO_DATA ((int32_t)0x80000015)
#define BV_SERIE_NO_DATA ((int32_t)0x80000016)
#define BV_HAS_STRATEGY_RUNNING ((int32_t)0x80000017)
#define BV_SERIE_NO_MORE_HISTORY ((int32_t)0x80000018)
#define BV_SERIE_MAX_COUNT ((int32_t)0x80000019)
#define BV_DUPLICATE_RESOURCE ((int32_t)0x8000001A)
#define BV_NO_PASSWORD ((int32_t)0x8000001C)
#define BV_NO_USER ((int32_t)0x8000001D)
#define BV_FILE_ALREADY_EXISTS ((int32_t)0x8000001E)
#define BV_INVALID_TICKER ((int32_t)0x8000001F)
#define BV_NOT_MASTER_ACCOUNT ((int32_t)0x80000020)
#define BV_NOT_MY_TRADE ((int32_t)0x80000021)
#define BV_NOT_EQUALS ((int32_t)0x80000022)
#define BV_INVALID_SIGNATURE ((int32_t)0x80000024)
#define BV_NOT_IMPLEMENTED ((int32_t)0x80000025)
#define BV_FILE_NOT_EXISTS ((int32_t)0x80000027)
#define BV_STRIX_PARSE_FAILED ((int32_t)0x80000028)
#define BV_STRIX_TOO_MANY_ASSETS ((int32_t)0x80000029)
#define BV_NOT_CONSISTENT ((int32_t)0x8000002A)
#define BV_SINGLE_THREADED ((int32_t)0x8000002B)
#define BV_NOT_SAME_THREAD ((int32_t)0x8000002C)
#define BV_TIMEOUT ((int32_t)0x8000002D)
#define BV_HISTORY_PERIOD_LIMIT ((int32_t)0x8000002E)

#endif /* VELMAR_VELMAR_H */
