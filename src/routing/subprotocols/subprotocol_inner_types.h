// The inner types of the sub-protocols that ride on the routing connection: the back office, the treasury-bond
// service, wallets, the copy service and the strategy search. Each service and direction numbers its messages apart,
// so the same number names one thing going out and another coming in (a wallet request of type 2 creates a wallet; a
// wallet message of type 2 carries an open position).
//
// Constants only; any thread may use them.
#pragma once

#include <cstdint>

#include "core/enum_names.h"

namespace velmar {

// One enumerator a line, as the protocol lists them.
// clang-format off

// Of the back-office messages, under outer id 7. The names are those that the alive report prints; 135 and on have
// none there, and go by their decoders. 104 is an old layout of the Bovespa notes that is no longer decoded.
VELMAR_ENUM(TKrovanBackOfficeMessage, std::uint8_t,
            MsgBackOfficeErrorMessageResult = 2,
            MsgBackOfficePositionList = 100,
            MsgBackOfficeInfo = 101,
            MsgBackOfficeNotasListResult = 102,
            MsgBackOfficeNotasBMFResult = 103,
            MsgBackOfficeNotasBovespaResult = 104,
            MsgBackOfficeExtratoCCResult = 105,
            MsgBackOfficeBalanceResult = 106,
            MsgBackOfficeProventosResult = 107,
            MsgBackOfficeCorretagemResult = 108,
            MsgBackOfficeAccountInfoResult = 109,
            MsgBackOfficeTitulosTesouro = 110,
            MsgBackOfficeRLPConfirmationRequest = 114,
            MsgBackOfficeAccountLeverageResult = 122,
            MsgBackOfficeAccountExposureResult = 124,
            MsgBackOfficeTarnisExtrato = 125,
            MsgBackOfficePositionModeResult = 126,
            MsgBackOfficeAccountConfigResult = 127,
            MsgBackOfficeGenericPacketResult = 128,
            MsgBackOfficeBalanceHistoryResult = 131,
            MsgBackOfficeAccountInfoHistory = 134,
            BovespaNotas = 135,
            FinancialBalanceEvents = 136,
            BMFNotasNew = 137,
            BovespaNotasNew = 138,
            BovespaNoteLines = 139,
            BMFNoteLines = 140,
            BackOfficeExtratoCCNewResult = 141,
            BrokerInfoResult = 142);

// Of the requests to a broker's back office, under outer id 5; each is named for its encoder.
VELMAR_ENUM(TKrovanBackOfficeRequest, std::uint8_t,
            NotasList = 0,
            ExtratoCC = 2,
            Balance = 3,
            Proventos = 4,
            Corretagem = 5,
            BackOfficeAccount = 8,
            ConfirmRLP = 11,
            NewSubscribePosition = 12,
            LeverageChange = 14,
            AccountTransfer = 15,
            TarnisExtrato = 17,
            PositionModeChange = 18,
            AccountConfig = 19,
            Notas = 20,
            BrokerInfo = 21);

// Of the treasury-bond messages, under outer id 11; each is named for its decoder. The service's one request, a new
// order, is an outer id of its own and has no inner type.
VELMAR_ENUM(TKrovanTesouroMessage, std::uint8_t,
            TesouroLoginResult = 0,
            TesouroResult = 1,
            TesouroMarket = 3,
            TesouroTitle = 4,
            TesouroListEnd = 5,
            TesouroInfo = 7,
            TesouroUserOrder = 8);

// Of the wallet messages of a broker, under outer id 16; each is named for its decoder.
VELMAR_ENUM(TKrovanWalletMessage, std::uint8_t,
            WalletLoginResult = 0,
            WalletResult = 1,
            WalletOpenPosition = 2,
            RealtimeOperation = 3,
            HistoryOperation = 6,
            WalletMessageResult = 7,
            WalletDailyPosition = 8,
            WalletList = 9);

// Of the wallet requests to a broker, under outer id 18 (22 for a replay wallet); each is named for its encoder. A
// transfer between wallets is a broker request.
VELMAR_ENUM(TKrovanWalletRequest, std::uint8_t,
            RequestHistoryOperations = 1,
            NewWallet = 2,
            ChangeWalletStatus = 3,
            WalletAction = 4,
            SubscribeTodayOperations = 10);

// Of the messages of an instance of the copy service, under outer id 19; each is named for its decoder.
VELMAR_ENUM(TKrovanCopyTradeMessage, std::uint8_t,
            CopyTradeMessageResult = 1,
            CopyTradeChartHistoryResult = 2,
            CopyTradeSummary = 3,
            CopyTradeWalletDetails = 4,
            CopyTradeWalletList = 5,
            CopyTradeHistoryResult = 6,
            CopySubAccountPlanInfo = 8,
            CopySubAccountPlanSummary = 9,
            CopySignalResumePosition = 10);

// Of the requests to an instance of the copy service, under outer id 19; each is named for its encoder.
VELMAR_ENUM(TKrovanCopyTradeRequest, std::uint8_t,
            CopyTradeFollow = 1,
            CopyTradeAction = 2,
            CopyTradeCreateEditSignalWallet = 3,
            CopyTradeDetails = 4,
            CopyTradeChartHistory = 5,
            CopySubAccount = 7,
            CopySubAccountPlanCreate = 8,
            CopySubAccountPlanDelete = 9,
            CopySubAccountPlanInfo = 10,
            SubscribePositionResume = 11);

// Of the messages of the strategy search, under outer id 20; each is named for its decoder.
VELMAR_ENUM(TKrovanSarvellMessage, std::uint8_t,
            SearchResult = 1,
            RealTimeData = 2);

// clang-format on

}  // namespace velmar
