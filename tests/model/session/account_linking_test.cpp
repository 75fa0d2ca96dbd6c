#include "model/session/account_linking.h"

#include <gtest/gtest.h>

#include "core/translator.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

TEST(AccountLinking, RuleFieldNamesMatchExactly) {
  EXPECT_EQ(Ord(ApiRuleFieldOfName("accessKey")), 6);
  EXPECT_EQ(Ord(ApiRuleFieldOfName("apiPassphrase")), 8);
  EXPECT_EQ(Ord(ApiRuleFieldOfName("userName")), 11);
  EXPECT_EQ(Ord(ApiRuleFieldOfName("Account")), 255);
}

TEST(AccountLinking, RulesKeepKnownFieldsAndKnownWords) {
  TApiBrokerInfo broker;
  ParseApiRequestRules(broker, R"({"account": ["required", "string"], "foo": 3, "email": [1, null, "other"],
                                   "name": ["required"], "name": ["string", "integer"]})");
  const TApiRuleMap expected{{TApiRuleField::arfAccount, {true, TApiIdentType::itString}},
                             {TApiRuleField::arfEmail, {false, TApiIdentType::itInteger}},
                             {TApiRuleField::arfName, {false, TApiIdentType::itInteger}}};
  EXPECT_EQ(broker.dctRequestRules, expected);
}

TEST(AccountLinking, ATextWithoutMembersLeavesNoRules) {
  for (const char* json : {"{}", "", "[1]", "{broken"}) {
    TApiBrokerInfo broker{.dctRequestRules = TApiRuleMap{}};
    ParseApiRequestRules(broker, json);
    EXPECT_FALSE(broker.dctRequestRules) << json;
  }
}

TEST(AccountLinking, ARuleThatIsNoArrayEndsTheParse) {
  TApiBrokerInfo broker;
  EXPECT_THROW(ParseApiRequestRules(broker, R"({"name": [], "email": "required", "account": []})"), EInvalidCast);
  EXPECT_EQ(broker.dctRequestRules, (TApiRuleMap{{TApiRuleField::arfName, {}}}));
}

TEST(AccountLinking, Texts) {
  UseLanguage(TVelmarLanguage::EN_US);
  const std::pair<std::string, std::string> cases[] = {
      {ApiAccountStatusReqToText(TApiAccountStatusReq{4}), "Automatically Approved"},
      {ApiAccountStatusReqToText(TApiAccountStatusReq{6}), ""},
      {ApiBackOfficeStatusToText(TApiBackOfficeStatus{5}), "Key denied by the Market API"},
      {ApiAccountStatusToText(TApiAccountStatus::asInactive), "Removed"},
      {ApiAuthResultToString(TApiAuthResult::aarNeedToken), "NeedToken"},
      {ApiKeyRSAPendingToString({9, {12}, true}), "RequestID= 9 Request= Broker= 12 Sent= True"},
      {ApiKeyRSAResultToString({false, "KEY", {12}}), "Status= False PublicKey= KEY Request= Broker= 12"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace velmar
