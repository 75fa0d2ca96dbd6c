// The codes that describe brokers, accounts and logins, with their printable names. Unlisted values are kept.
#pragma once

#include <cstdint>
#include <string>

#include "core/enum_names.h"
#include "core/enum_set.h"

namespace velmar {

// Values count up from utOwner = 0, so a zeroed account description belongs to an owner. Inserting
// a type in the middle would renumber those after it.
VELMAR_ENUM(TUserType, std::uint8_t, utOwner, utAssessor, utMaster, utSubAccount, utRiskMaster, utPropOffice,
            utPropManager);
VELMAR_ENUM(TBrokerAccessType, std::uint8_t, batUnknown, batTeste, batDMA1, batDMA2, batBRVN_DMA1, batBRVN_DMA2,
            batDMA4, batSimulator, batSimulatorV2, batChallenge);
VELMAR_ENUM(TBrokerConnectionService, std::uint8_t, csKrovan, csBrenic, csDumbar, csTesouro, csWallet, csBackOffice,
            csScreener);
// The broker states repeat the plain ones three places on: hcsConnected is 2, hcsBrokerConnected
// 5. ToString uses the last one as its bound.
VELMAR_ENUM(TBrokerConnectionState, std::uint8_t, hcsDisconnected, hcsConnecting, hcsConnected, hcsBrokerDisconnected,
            hcsBrokerConnecting, hcsBrokerConnected);
// Success is 0, so a value-initialised result reads as a success until it is set.
VELMAR_ENUM(TRotResultType, std::uint8_t, rrSucess, rrFail, rrPending);
// The set type below can hold both changes at once.
VELMAR_ENUM(TDeskIDMEMOChangeType, std::uint8_t, dmcAdded, dmcRemoved);
using setDeskIDEMOChange = TEnumSet<TDeskIDMEMOChangeType>;
VELMAR_ENUM(TPauseType, std::uint8_t, ptNone1, ptPause, ptEnter1);
VELMAR_ENUM(TCopilotType, std::uint8_t, cotChart, cotPopUp, cotBoth);
VELMAR_ENUM(TCopilotConfirm, std::uint8_t, comOnlyOne, comAlways, comNone);

// None is 255 and not 0: a value-initialised margin type is mtIsolated.
VELMAR_ENUM(TMarginType, std::uint8_t, mtIsolated, mtCross, mtBoth, mtNone = 255);
VELMAR_ENUM(TPositionMode, std::uint8_t, pmOneWay, pmHedge, pmBoth);
// A fresh AccountDesc therefore reads as atCFD until its type is filled in.
VELMAR_ENUM(TAccountType, std::uint8_t, atCFD, atMargin, atCash, atB3);
// The order differs from TAccountType, where CFD is 0 and not 4, so the two must not be cast into
// each other.
VELMAR_ENUM(TBrokerType, std::uint8_t, btB3, btProp, btUS, btCrypto, btCFD);
VELMAR_ENUM(TAccountOperationType, std::uint8_t, aotSimulator, aotFunded, aotDemo, aotChallenge);
VELMAR_ENUM(TPermissionGroup, std::uint8_t, bpgBovespa, bpgBMF, bpgOthers);
VELMAR_ENUM(TBackOfficeTagType, std::uint8_t, gttFundingRate = 1);

// The codes jump from 1 to 10 and go on with 11 and 12; 2 to 9 have no name.
VELMAR_ENUM(TPasswordChangeResult, std::uint8_t, prSucess, prRepeatedPassword, prInvalidLogin = 10, prUnknownError,
            prBlockPassword);
// The result of a routing login or password check.
VELMAR_ENUM(TAuthResult, std::uint8_t, arSuccess, arLoginInvalid, arPasswordInvalid, arPasswordBlocked,
            arPasswordExpired, arPasswordEmpty, arUnknown = 200);
// The credential that a login event is about: the platform's, the routing password, that of the algorithmic-order
// server, or the wallet's.
VELMAR_ENUM(TLoginKind, std::uint8_t, lkLogin, lkRotPass, lkCarLogin, lkWalletLogin, lkUnknown = 200);

std::string ToString(TBrokerConnectionState state);
std::string ToString(TMarginType type);
std::string ToString(TPositionMode mode);
// An unlisted result gives an empty text, where the margin type and position mode give "Unknown".
std::string ToString(TAuthResult result);
std::string AccountTypeToString(TAccountType type);
std::string BrokerTypeToString(TBrokerType type);
std::string AccountOperationTypeToString(TAccountOperationType type);
std::string PermissionGroupToString(TPermissionGroup group);
std::string PasswordChangeResultToString(TPasswordChangeResult result);
std::string LoginKindToString(TLoginKind kind);
std::string BackOfficeTagTypeToString(TBackOfficeTagType type);

}  // namespace velmar
