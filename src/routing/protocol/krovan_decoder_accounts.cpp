// A broker's description, accounts and operators, and its smaller services.
#include "routing/protocol/krovan_decoder_accounts.h"

#include "core/mailboxes.h"
#include "platform/text.h"
#include "routing/protocol/decoding_state.h"

namespace velmar {
namespace {

// In a field of codes: the server did not say.
constexpr std::uint8_t c_nNotGiven = 255;
constexpr TPriceCurrency c_DefaultCurrency = 1;

// Values of `Slot` bytes each, behind a one-byte count.
template <class Value, class Slot = Value>
std::vector<Value> ReadShortList(TKrovanReader& in) {
  std::vector<Value> values(in.CheckedCount(in.Byte(), sizeof(Slot)));
  for (Value& value : values) in.Fields(As<Slot>(value));
  return values;
}

// An int32 count, then that many str8 texts.
std::vector<std::string> ReadTextList(TKrovanReader& in) {
  std::vector<std::string> texts(in.Count32());
  for (std::string& text : texts) in.Fields(text);
  return texts;
}

AccountDesc NewAccount() {
  return {.pcCurrency = c_DefaultCurrency,
          .atAccType = TAccountType{c_nNotGiven},
          .aotAccountOperationType = TAccountOperationType{c_nNotGiven}};
}

std::vector<std::int32_t> ParseWalletNumbers(std::string_view text) {
  const auto toNumber = [](std::string piece, std::int32_t fallback) {
    std::erase(piece, FormatSettings().ThousandSeparator);
    return StrToIntDef(piece, fallback);
  };
  std::vector<std::int32_t> numbers;
  for (std::size_t comma; (comma = text.find(',')) != text.npos; text.remove_prefix(comma + 1)) {
    numbers.push_back(toNumber(std::string(text.substr(0, comma)), -1));
  }
  if (const std::string last = Trim(text); !last.empty()) numbers.push_back(toNumber(last, 0));
  return numbers;
}

}  // namespace

// An account:
//   account            str8, Latin-1
//   holder             str8, Latin-1
//   valid              byte
//   in a list          byte
//   last of the list   byte
//   and, when the message goes on (otherwise user type 0 and the default currency):
//   user type          byte     TUserType
//   currency           byte     TPriceCurrency
//   exchanges allowed  a byte count, then that many exchange bytes
//   account type       byte     TAccountType, when the message holds it; 255 otherwise
//   operation type     byte     TAccountOperationType, the same
void TKrovanAccountDecoder::ProcessAccountInfo(BrokerDecodingRec& broker, TKrovanReader& in) {
  AccountDesc account = NewAccount();
  bool bList = false, bLast = false;
  in.Fields(Wide(account.strContaID), Wide(account.strTitular), account.bValid, bList, bLast);
  if (!in.AtEnd()) {
    in.Fields(account.utUserType, account.pcCurrency);
    account.lstAllowExchange = ReadShortList<std::uint8_t>(in);
    in.OptionalFields(account.atAccType, account.aotAccountOperationType);
  }
  LogStructured(
      "TKrovanProtocolDecoder.ProcessAccountInfo BrokerID=%d AccountID=%s Titular=%s bValid=%d bList=%d bLast=%d "
      "Type=%d OpType=%d",
      {broker.nBrokerID, account.strContaID, account.strTitular, account.bValid, bList, bLast, Ord(account.atAccType),
       Ord(account.aotAccountOperationType)});
  if (!bList) {
    AppendLogRoteamento("TKrovanProtocolDecoder.ProcessAccountInfo: Corretora={} AccountID={} Titular={}",
                        broker.nBrokerID, account.strContaID, account.strTitular);
    return HandOver(&IRoteamentoManager::SafeAddAccountDesc, broker.nBrokerID, std::move(account));
  }
  broker.lstAccounts.push_back(std::move(account));
  if (!bLast) return;
  AppendLogRoteamento("TKrovanProtocolDecoder.ProcessAccountInfo: Corretora={} Count={}", broker.nBrokerID,
                      broker.lstAccounts.size());
  m_Decoder.Post(WM_KROVAN_ACCOUNT_LIST, broker.nBrokerID, Detach(broker.lstAccounts));
}

// A part of a list of accounts that share currency, exchanges and type:
//   header length      int32    of what follows up to the block, which may hold more than this reads
//   currency           byte     TPriceCurrency
//   exchanges allowed  a byte count, then that many exchange bytes
//   account type       byte     TAccountType
//   accounts           (TInflatedBlock), each entry an int32 length and, within it: account, str8, Latin-1;
//                      holder, str8, Latin-1; valid, byte; user type, byte
//   last               byte
void TKrovanAccountDecoder::ProcessAccountInfoList(BrokerDecodingRec& broker, TKrovanReader& in) {
  AccountDesc common = NewAccount();
  TKrovanReader header = in.Entry(in.Int32());
  header.Fields(common.pcCurrency);
  common.lstAllowExchange = ReadShortList<std::uint8_t>(header);
  header.Fields(common.atAccType);
  std::size_t nCount = 0;
  const TInflatedBlock block(in, nCount);
  const bool bLast = in.Boolean();

  AppendLogRoteamento("TKrovanProtocolDecoder.ProcessAccountInfoList packet : BrokerID={} Count={}", broker.nBrokerID,
                      nCount);
  for (TKrovanReader entries = block.Reader(); nCount > 0; --nCount) {
    AccountDesc account = common;
    entries.Entry(entries.Int32())
        .Fields(Wide(account.strContaID), Wide(account.strTitular), account.bValid, account.utUserType);
    broker.lstAccounts.push_back(std::move(account));
  }
  if (!bLast) return;
  AppendLogRoteamento("TKrovanProtocolDecoder.ProcessAccountInfoList Last packet : BrokerID={} Count={}",
                      broker.nBrokerID, broker.lstAccounts.size());
  m_Decoder.Post(WM_KROVAN_ACCOUNT_LIST, broker.nBrokerID, Detach(broker.lstAccounts));
}

// The description of a broker, which its permissions complete:
//   short name         str16be, Latin-1
//   full name          str16be, Latin-1
//   agent id           int32
//   access type        byte     TBrokerAccessType
//   OCO support        byte
//   assume control     byte
//   real-time balance  byte
//   swing trade        byte     when the message holds it, like each below; false
//   reserved           2 bytes, skipped
//   schedule, risk thermometer, Halvard server   byte each; false
//   password checked   byte     true
//   real-time margin   byte     false
//   Krovan agent id    int32    -1
//   locate, routes, action messages, buying power   byte each; false
//   broker type        byte     TBrokerType, 255
void TKrovanAccountDecoder::ProcessBrokerInfo(BrokerDecodingRec& broker, TKrovanReader& in) {
  BrokerDesc desc{.nKrovanAgentID = -1, .bAuthenticatePasswd = true, .btBrokerType = TBrokerType{c_nNotGiven}};
  in.Fields(Wide16BE(desc.strNome), Wide16BE(desc.strNomeCompleto), desc.nAgenteID, desc.batAccessType,
            desc.bHasOCOSupport, desc.bAssumeControl, desc.bRealTimeBalance);
  in.OptionalFields(desc.bHasSwing);
  in.Fields(Reserved{2});
  in.OptionalFields(desc.bScheduleEnabled, desc.bRiskThermometerEnabled, desc.bServerHalvard, desc.bAuthenticatePasswd,
                    desc.bRealTimeMargin, desc.nKrovanAgentID, desc.bHasLocate, desc.bHasRoutes, desc.bHasActionMessage,
                    desc.bHasBuyingPower, desc.btBrokerType);
  LogRecord("ProcessBrokerInfo: ", "TKrovanProtocolDecoder.ProcessBrokerInfo: ", {}, desc);
  broker.Description = std::move(desc);
}

// A permission group of the broker:
//   group              byte
//   stops editable     byte
//   strategy types     a byte count, then that many int32, whose low 16 bits are the TBrokerStrategyType
//   validities         a byte count, then that many bytes, TOrderValidity
//   order types        a byte count, then that many bytes, TOrderType
//   iceberg            byte
//   enabled            byte
//   financial          byte
//   position modes     byte     TPositionMode of the description, when the message holds it; 255
//   margin types       byte     TMarginType of the description, the same; none
//   cross match        byte     the same; false
void TKrovanAccountDecoder::ProcessBrokerPermissionPacket(BrokerDecodingRec& broker, TKrovanReader& in) {
  BrokerPermissionRec permission;
  in.Fields(permission.PermissionGroup, permission.bEditStop);
  permission.arStrategyType = ReadShortList<TBrokerStrategyType, std::int32_t>(in);
  permission.arValidateType = ReadShortList<TOrderValidity>(in);
  permission.arOrderType = ReadShortList<TOrderType>(in);
  in.Fields(permission.bHasIceberg, permission.bEnabled, permission.bHasFinancial);

  if (!broker.Description) broker.Description = {.nAgenteID = -1, .bOnlyPermiss = true};
  BrokerDesc& desc = *broker.Description;
  desc.pmPositionAllowed = in.ReadOr(TPositionMode{c_nNotGiven});
  desc.mtMarginAllowed = in.ReadOr(TMarginType::mtNone);
  in.OptionalFields(permission.bHasCrossMatch);
  LogRecord("ProcessBrokerPermissionPacket: ", "TKrovanProtocolDecoder.ProcessBrokerPermissionPacket: BrokerID=%d ",
            {broker.nBrokerID}, permission);
  desc.lstPermission.push_back(std::move(permission));
}

// An operator and the accounts that it may use:
//   login              str8
//   accounts           an int32 count, then that many str8
//   full list          byte     the whole list, rather than a change
//   last               byte
void TKrovanAccountDecoder::ProcessGHPInfo(BrokerDecodingRec& broker, TKrovanReader& in) {
  const std::string strGHP = in.Text(AnsiStr8);
  const std::vector<std::string> accounts = ReadTextList(in);
  bool bFull = false, bLast = false;
  in.Fields(bFull, bLast);

  auto& operators = broker.lstOperators;
  const auto known =
      std::ranges::find_if(operators, [&](const OperatorRec& item) { return SameText(item.strGHP, strGHP); });
  OperatorRec& merged = known != operators.end() ? *known : operators.emplace_back(OperatorRec{.strGHP = strGHP});
  merged.lstAccounts.insert(accounts.begin(), accounts.end());
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.ProcessGHPInfo: BrokerID={} Full={} Last={} OperatorListCount={} OperatorAccountCount={} "
      "GHP={} ListAccount=[{}]",
      broker.nBrokerID, BoolToStr(bFull), BoolToStr(bLast), operators.size(), merged.lstAccounts.size(), strGHP,
      Join(accounts, ","));
  if (bLast) m_Decoder.Post(bFull ? WM_KROVAN_GHP_LIST : WM_KROVAN_GHP_UPDATE, broker.nBrokerID, Detach(operators));
}

// The result of a change of the routing password:
//   message id         int64
//   result             byte     TPasswordChangeResult
//   text               str16be, Latin-1
void TKrovanAccountDecoder::ProcessChangePasswordResult(BrokerDecodingRec& broker, TKrovanReader& in) {
  ChangePasswordResultDesc result{.nBrokerID = broker.nBrokerID};
  in.Fields(result.nMessageID, result.nResultCode, Wide16BE(result.strMessage));
  LogStructured(
      "TKrovanProtocolDecoder.ProcessChangePasswordResult BrokerID=%d MessageID=%d ResultCode=%s Message=%s",
      {result.nBrokerID, result.nMessageID, PasswordChangeResultToString(result.nResultCode), result.strMessage});
  m_Decoder.Post(WM_KROVAN_PASSWORD_CHANGE_RETURN, std::move(result));
}

// A broker's quote:
//   account            str8
//   quote request id   str8
//   quote id           str8
//   symbol             str8
//   offer price        double
//   offer size         int64
//   execution type     byte
//   status             byte
//   request id         int64
void TKrovanAccountDecoder::ProcessQuote(BrokerDecodingRec& broker, TKrovanReader& in) {
  TKrovanQuoteResponse quote{.nBrokerID = broker.nBrokerID};
  in.Fields(quote.strAccountID, quote.strQuoteReqID, quote.strQuoteID, quote.strSymbol, quote.dOfferPrice,
            quote.nOfferSize, quote.ExecType, quote.Status, quote.nRequestID);
  if (const TWindowHandle window = g_EquitiesManagerHandle; window != NoWindow)
    SafePostMessage(window, WM_KROVAN_QUOTE, std::move(quote));
}

// A part of the list of the assets easy to borrow:
//   tickers            an int32 count, then that many str8
//   last               byte
void TKrovanAccountDecoder::ProcessEasyToBorrowAssets(BrokerDecodingRec& broker, TKrovanReader& in) {
  std::vector<std::string> tickers = ReadTextList(in);
  MoveToEnd(broker.lstEasyToBorrow, tickers);
  if (!in.Boolean()) return;
  tickers = Detach(broker.lstEasyToBorrow);
  if (const TWindowHandle window = g_EquitiesManagerHandle; window != NoWindow) {
    SafePostMessage(window, WM_KROVAN_LST_EASYBORROW, broker.nBrokerID, std::move(tickers));
  }
}

// A part of the list of a broker's order routes:
//   version            int32    a later one than 1 is not read
//   names              an int32 count, then that many str8
//   last               byte
//   route flag         byte
void TKrovanAccountDecoder::ProcessRoutes(BrokerDecodingRec& broker, TKrovanReader& in) {
  constexpr std::int32_t c_nLastKnownVersion = 1;
  if (in.Int32() > c_nLastKnownVersion) return;
  std::vector<std::string> names = ReadTextList(in);
  KrovanRouteListRec routes{.nBrokerID = broker.nBrokerID};
  bool bLast = false;
  in.Fields(bLast, routes.nRouteFlag);
  MoveToEnd(broker.lstRoutes, names);
  if (!bLast) return;
  routes.lstRoutes = Detach(broker.lstRoutes);
  const TWindowHandle window = g_EquitiesManagerHandle;
  if (window == NoWindow) return AppendLogError("TKrovanProtocolDecoder.ProcessRoutes : g_EquitiesManagerHandle = 0");
  SafePostMessage(window, WM_KROVAN_LST_ROUTES, std::move(routes));
}

// The back office's wallets of the user:
//   message id         int64
//   wallets            str16    their numbers, between commas
void TKrovanAccountDecoder::ProcessSinacorWalletList(BrokerDecodingRec&, TKrovanReader& in) {
  const std::int64_t nMessageID = in.Int64();
  const std::string text = in.Text(AnsiStr16);
  if (text.empty())
    return AppendLogRoteamento("TKrovanProtocolDecoder.ProcessSinacorWalletList : LISTA VAZIA nMessageID ={}",
                               nMessageID);
  GuardedSilent("ProcessSinacorWalletList: ",
                [&] { m_Decoder.Post(WM_KROVAN_SINACOR_WALLET_LST_RESULT, ParseWalletNumbers(text)); });
}

}  // namespace velmar
