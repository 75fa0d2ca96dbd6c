// The user texts that brokers, and the positions of their accounts, show. They are fetched once, in the language of
// that moment, and stay as they are; any thread may read them.
#pragma once

#include <string>

namespace velmar {

struct TCorretoraTexts {
  std::string strErrorServerOffline;
  std::string strErrorTesouroServerOffline;
  std::string strErrorDumbarServerOffline;
  std::string strErrorBrenicServerOffline;
  std::string strErrorWalletServerOffline;
  std::string strErrorBrokerOffline;
  std::string strErrorStockOffline;
  std::string strErrorCantFindAccount;
  std::string strErrorCantFindAsset;
  std::string strErrorNoOpenOrder;
  std::string strErrorNoOperations;
  std::string strErrorWaitingOrders;
  std::string strErrorWaitingAction;
  std::string strErrorCantCrossExchange;
  std::string strCantModify;
  std::string strStopDefinitionError;  // a format with the stop definition's name
  std::string strDefinitionError;      // a format with the strategy definition's name
  std::string strRemAccount;
  std::string strAddAccount;
  std::string strRemoved;
  std::string strAdded;
  std::string strAccounts;
  std::string strFromBroker;
  std::string strAvisoBroker;
  std::string strAvisoBackOffice;
  std::string strOrrinNoOpenOrder;
  std::string strDayTradeTovarMessage;
  std::string strSavingAccountInformation;
  std::string strEmptyPassword;
  std::string strActiveRobotsOnThisAccount;
  std::string strErrorCantFindInstance;
  std::string strUndefinedType;
  std::string strCarregandoContas;  // the same in every language
};

// Fetched on the first call. The reference lives as long as the process.
const TCorretoraTexts& CorretoraTexts();

}  // namespace velmar
