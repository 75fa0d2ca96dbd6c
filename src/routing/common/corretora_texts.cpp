/*
 * Fills the set of broker texts from a table that pairs each field with a translator module and
 * key. The first call of CorretoraTexts runs the whole table and keeps the result, and later calls
 * return the same object without asking the translator again. The translator must therefore be
 * ready, in the wanted language, before that first call. A new translated text needs a field in
 * the struct and a row in the table; without the row its field stays empty.
 */
#include "routing/common/corretora_texts.h"

#include <string_view>

#include "core/translator.h"

namespace velmar {
namespace {

constexpr std::string_view c_strCorretoraModule = "CorretoraU";
constexpr std::string_view c_strUtilsModule = "RoteamentoUtilsU";

// One row of the table. The key is written out rather than derived from the field's name, because
// the two need not match: strUndefinedType is fetched as tr_UndefinedType.
struct TTextSource {
  // A pointer to member names the field without an object, so the table can be a constant and the
  // loop can apply it to any instance.
  std::string TCorretoraTexts::*pField;
  std::string_view strModule;
  std::string_view strKey;
};

// In the order in which they are fetched.
constexpr TTextSource c_arTextSources[] = {
    {&TCorretoraTexts::strErrorServerOffline, c_strCorretoraModule, "ErrorServerOffline"},
    {&TCorretoraTexts::strErrorTesouroServerOffline, c_strCorretoraModule, "ErrorTesouroServerOffline"},
    {&TCorretoraTexts::strErrorDumbarServerOffline, c_strCorretoraModule, "ErrorDumbarServerOffline"},
    {&TCorretoraTexts::strErrorBrenicServerOffline, c_strCorretoraModule, "ErrorBrenicServerOffline"},
    {&TCorretoraTexts::strErrorWalletServerOffline, c_strCorretoraModule, "ErrorWalletServerOffline"},
    {&TCorretoraTexts::strErrorBrokerOffline, c_strCorretoraModule, "ErrorBrokerOffline"},
    {&TCorretoraTexts::strErrorStockOffline, c_strCorretoraModule, "ErrorStockOffline"},
    {&TCorretoraTexts::strErrorCantFindAccount, c_strCorretoraModule, "ErrorCantFindAccount"},
    {&TCorretoraTexts::strErrorCantFindAsset, c_strCorretoraModule, "ErrorCantFindAsset"},
    {&TCorretoraTexts::strErrorNoOpenOrder, c_strCorretoraModule, "ErrorNoOpenOrder"},
    {&TCorretoraTexts::strErrorNoOperations, c_strCorretoraModule, "ErrorNoOperations"},
    {&TCorretoraTexts::strErrorWaitingOrders, c_strCorretoraModule, "ErrorWaitingOrders"},
    {&TCorretoraTexts::strErrorWaitingAction, c_strCorretoraModule, "ErrorWaitingAction"},
    {&TCorretoraTexts::strErrorCantCrossExchange, c_strCorretoraModule, "ErrorCantCrossExchange"},
    {&TCorretoraTexts::strCantModify, c_strCorretoraModule, "CantModify"},
    {&TCorretoraTexts::strStopDefinitionError, c_strCorretoraModule, "StopDefinitionError"},
    {&TCorretoraTexts::strDefinitionError, c_strCorretoraModule, "DefinitionError"},
    {&TCorretoraTexts::strRemAccount, c_strCorretoraModule, "RemAccount"},
    {&TCorretoraTexts::strAddAccount, c_strCorretoraModule, "AddAccount"},
    {&TCorretoraTexts::strRemoved, c_strCorretoraModule, "Removed"},
    {&TCorretoraTexts::strAdded, c_strCorretoraModule, "Added"},
    {&TCorretoraTexts::strAccounts, c_strCorretoraModule, "Accounts"},
    {&TCorretoraTexts::strFromBroker, c_strCorretoraModule, "FromBroker"},
    {&TCorretoraTexts::strAvisoBroker, c_strCorretoraModule, "AvisoBroker"},
    {&TCorretoraTexts::strAvisoBackOffice, c_strCorretoraModule, "AvisoBackOffice"},
    {&TCorretoraTexts::strOrrinNoOpenOrder, c_strCorretoraModule, "OrrinNoOpenOrder"},
    {&TCorretoraTexts::strDayTradeTovarMessage, c_strCorretoraModule, "DayTradeTovarMessage"},
    {&TCorretoraTexts::strSavingAccountInformation, c_strCorretoraModule, "SavingAccountInformation"},
    {&TCorretoraTexts::strEmptyPassword, c_strCorretoraModule, "EmptyPassword"},
    {&TCorretoraTexts::strActiveRobotsOnThisAccount, c_strUtilsModule, "ActiveRobotsOnThisAccount"},
    {&TCorretoraTexts::strErrorCantFindInstance, c_strUtilsModule, "ErrorCantFindInstance"},
    {&TCorretoraTexts::strUndefinedType, c_strUtilsModule, "tr_UndefinedType"},
};

TCorretoraTexts LoadCorretoraTexts() {
  TCorretoraTexts texts;
  // The member pointer is read from the row first and then applied to texts, so the first row
  // stores the translation of ErrorServerOffline in strErrorServerOffline.
  for (const auto& source : c_arTextSources) texts.*source.pField = Translate(source.strModule, source.strKey);
  // This field has no row in the table and would stay empty without this line.
  texts.strCarregandoContas = "Carregando contas...";
  return texts;
}

}  // namespace

const TCorretoraTexts& CorretoraTexts() {
  // The language guarantees that one thread builds this while others arriving at the same time
  // wait. If a fetch throws, nothing is kept and the next call starts again.
  static const TCorretoraTexts texts = LoadCorretoraTexts();
  return texts;
}

}  // namespace velmar
