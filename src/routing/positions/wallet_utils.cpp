/*
 * Tests account names against a fixed alphabet and turns a wallet transfer into a request to the
 * wallet services. A transfer looks up the origin's position first, because the request carries
 * the side found there. No state is kept between calls.
 */
#include "routing/positions/wallet_utils.h"

#include <algorithm>
#include <string>

#include "core/text_utils.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_position.h"
#include "routing/positions/wallet_services.h"

namespace velmar {
namespace {

constexpr std::size_t c_nMaxNameLength = 60;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' || c == '_';
}

}  // namespace

bool IsValidMockedAccountName(std::string_view strName) {
  // Accents go first, so the length limit and the ASCII test see plain letters: "José 1" is judged
  // as "Jose 1".
  const std::string name = RemoveAccents(strName);
  if (name.empty() || name.size() > c_nMaxNameLength) return false;
  // front() relies on the empty check above. "1 Jose" fails here, while "Jose 1" passes.
  if (name.front() == ' ' || IsDigit(name.front())) return false;
  return std::ranges::all_of(name, IsNameChar);
}

bool TransferBetweenWallets(IWalletServices& Wallets, const TAccountDescription& Origin,
                            const TAccountDescription& Destination, const TAssetIdentifier& AssetID, std::int64_t nQtd,
                            bool /*bConfirm*/, bool bUseQuotePrice) {
  if (nQtd == 0 || Origin.nWalletID == 0 || Destination.nWalletID == 0) return false;
  const TWalletPosition* wallet = Wallets.FindWallet(Origin);
  const TRoteamentoWalletAsset* position = wallet ? wallet->GetPositionAsset(AssetID) : nullptr;
  if (!position) return false;
  const TOrderSide side = position->GetSideOpenPosition(TPositionType::ptUndefined);
  // A position can be found without being open, and then it has no side to send.
  if (side != TOrderSide::bosBuy && side != TOrderSide::bosSell) return false;
  // The manager logs its own refusals.
  Wallets.SendTransfer(Origin, Destination, AssetID, nQtd, side, bUseQuotePrice);
  return true;
}

bool ConfirmCopyTradingChange() { return false; }

}  // namespace velmar
