// Small routines that the wallets, the copy-trading commands and the accounts that the user names share. The name
// rule runs on any thread; the others on the connector thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"

namespace velmar {

class IWalletServices;

// 1 to 60 characters, accents aside, of letters, digits, blanks and underscores, and not starting with a blank or a
// digit.
bool IsValidMockedAccountName(std::string_view strName);

// Moves an origin wallet's open position in an asset to the destination wallet of the same account, without an order.
// False, doing nothing, for a zero quantity, a description without wallet on either side, or an origin without an open
// position in the asset. Otherwise true once the request is handed to the wallet manager, whatever it makes of it:
// the zeroing that asks must not go on to send an order for an account that is flat. No question is asked, whatever
// bConfirm says.
bool TransferBetweenWallets(IWalletServices& Wallets, const TAccountDescription& Origin,
                            const TAccountDescription& Destination, const TAssetIdentifier& AssetID, std::int64_t nQtd,
                            bool bConfirm, bool bUseQuotePrice);

// The confirmation of a copy-trading start or stop. This library asks no questions: the answer is always no, so
// the commands act only when their caller skips the confirmation.
bool ConfirmCopyTradingChange();

}  // namespace velmar
