/*
 * Constructs and destroys the order requests of a strategy robot, and supplies the translated
 * texts of the strategy runtime. A request gets its identity once, in the constructor, and
 * afterwards changes only through its setters. The texts follow a separate path: a constant table
 * pairs each translation key with a member of the text record, and the first call of the accessor
 * walks that table and keeps the filled record for later callers.
 */
#include "indicators/framework/language_roteamento_data_types.h"

#include <iterator>
#include <string_view>

#include "core/translator.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/strategy_definition.h"

namespace velmar {

// Only the identity of the request comes from the caller; the sent flag and the message number
// start from the defaults in the class, false and 0, until the setters change them.
TLanguageActionRequest::TLanguageActionRequest(std::int32_t a_nRobotID, std::int64_t a_nWalletID,
                                               TOrderOrigin a_ostOrigin, TActionRequestType a_artActionType,
                                               TOrderSide a_bosOriginalSide)
    : m_nRobotID(a_nRobotID),
      m_nWalletID(a_nWalletID),
      m_ostOrigin(a_ostOrigin),
      m_artActionType(a_artActionType),
      m_bosOriginalSide(a_bosOriginalSide) {}

// Virtual in the class, so deleting a cancel-and-zero request through a pointer to this base also
// frees the strategy it owns.
TLanguageActionRequest::~TLanguageActionRequest() = default;

// Fixes the action type, so a caller cannot create this class with another one. Ownership of the
// strategy moves in, and the caller's pointer is null afterwards; passing null is valid and means
// no strategy. The zeroing order starts as null and is attached later through its setter.
TLanguageCancelZeroRequest::TLanguageCancelZeroRequest(std::int32_t a_nRobotID, std::int64_t a_nWalletID,
                                                       TOrderOrigin a_ostOrigin, TOrderSide a_bosOriginalSide,
                                                       std::unique_ptr<StrategyDefinitionRec> a_osOCOStrategy)
    : TLanguageActionRequest(a_nRobotID, a_nWalletID, a_ostOrigin, TActionRequestType::artCancelThenZero,
                             a_bosOriginalSide),
      m_osOCOStrategy(std::move(a_osOCOStrategy)) {}

// Must stay in this source file: the header only forward-declares StrategyDefinitionRec, and the
// unique_ptr needs the complete type to delete it. The zeroing order is not freed here, since the
// request only refers to it.
TLanguageCancelZeroRequest::~TLanguageCancelZeroRequest() = default;

namespace {

// Joins a key to a pointer to member, so that one loop can fill every text without naming the
// fields. The view refers to a string literal, which lives as long as the program.
struct TKeyedText {
  std::string_view strKey;
  std::string TLanguageRoteamentoTexts::*Text;
};

// Each text under the key of its own name, in the order of the keys.
#define VELMAR_KEYED_TEXT(name) \
  TKeyedText { #name, &TLanguageRoteamentoTexts::name }
// The macro turns the member's name into the key, so renaming a member also changes the key that
// is looked up, and the translations must follow. The size check below the table works because the
// record holds nothing but strings; a member of another type would upset it.
constexpr TKeyedText c_arKeyedTexts[] = {
    VELMAR_KEYED_TEXT(LotBuySell),
    VELMAR_KEYED_TEXT(LotBuyOnly),
    VELMAR_KEYED_TEXT(LotSellOnly),
    VELMAR_KEYED_TEXT(LotBuySell2),
    VELMAR_KEYED_TEXT(LotBuyOnly2),
    VELMAR_KEYED_TEXT(LotSellOnly2),
    VELMAR_KEYED_TEXT(EventStrategy),
    VELMAR_KEYED_TEXT(EventRobotCreated),
    VELMAR_KEYED_TEXT(EventRobotConfigured),
    VELMAR_KEYED_TEXT(EventRobotRemoved),
    VELMAR_KEYED_TEXT(EventRobotChanged),
    VELMAR_KEYED_TEXT(EventRobotEnabled),
    VELMAR_KEYED_TEXT(EventRobotInvalid),
    VELMAR_KEYED_TEXT(EventRobotDisabled),
    VELMAR_KEYED_TEXT(EventRobotCreating),
    VELMAR_KEYED_TEXT(EventRobotEnabling),
    VELMAR_KEYED_TEXT(EventRobotConfiguring),
    VELMAR_KEYED_TEXT(EventRobotDisabling),
    VELMAR_KEYED_TEXT(EventRobotFunctionChanged),
    VELMAR_KEYED_TEXT(EventRobotFunctionDeleted),
    VELMAR_KEYED_TEXT(EventRobotFunctionRenamed),
    VELMAR_KEYED_TEXT(EventRobotConfigChanged),
    VELMAR_KEYED_TEXT(EventBuy),
    VELMAR_KEYED_TEXT(EventSell),
    VELMAR_KEYED_TEXT(EventBoth),
    VELMAR_KEYED_TEXT(EventZero),
    VELMAR_KEYED_TEXT(EventReverse),
    VELMAR_KEYED_TEXT(EventStop),
    VELMAR_KEYED_TEXT(EventOrderCreated),
    VELMAR_KEYED_TEXT(EventOrderFilled),
    VELMAR_KEYED_TEXT(EventOrderPartial),
    VELMAR_KEYED_TEXT(EventOrderCanceled),
    VELMAR_KEYED_TEXT(EventConfirmRequest),
    VELMAR_KEYED_TEXT(EventConfirmAccepted),
    VELMAR_KEYED_TEXT(EventConfirmNegated),
    VELMAR_KEYED_TEXT(EventConfirmExpired),
    VELMAR_KEYED_TEXT(EventConfirmNegateAndStop),
    VELMAR_KEYED_TEXT(EventConfirmTryAgain),
    VELMAR_KEYED_TEXT(EventMessageMedium),
    VELMAR_KEYED_TEXT(EventMessageLong),
    VELMAR_KEYED_TEXT(EventMessageLongStop),
    VELMAR_KEYED_TEXT(Disabled),
    VELMAR_KEYED_TEXT(Disabling),
    VELMAR_KEYED_TEXT(Loading),
    VELMAR_KEYED_TEXT(Configuring),
    VELMAR_KEYED_TEXT(Enabling),
    VELMAR_KEYED_TEXT(Running),
    VELMAR_KEYED_TEXT(InternalRejection),
    VELMAR_KEYED_TEXT(RejectDisorderedExecution),
    VELMAR_KEYED_TEXT(RejectOrderWhilePending),
    VELMAR_KEYED_TEXT(RejectExceededLimit),
    VELMAR_KEYED_TEXT(RejectGhostCandle),
    VELMAR_KEYED_TEXT(CancelZeroAll),
    VELMAR_KEYED_TEXT(AssetRemoved),
    VELMAR_KEYED_TEXT(UserZero),
    VELMAR_KEYED_TEXT(AuthenticationFailed),
    VELMAR_KEYED_TEXT(ToolbarDisabled),
    VELMAR_KEYED_TEXT(AutomatedChanged),
    VELMAR_KEYED_TEXT(LocalRefenceUpdated),
    VELMAR_KEYED_TEXT(ClosedCandle),
    VELMAR_KEYED_TEXT(OpenCandle),
    VELMAR_KEYED_TEXT(EventOrderRejected),
    VELMAR_KEYED_TEXT(EventOrderSuspended),
    VELMAR_KEYED_TEXT(EventOrderExpired),
    VELMAR_KEYED_TEXT(Invalid),
    VELMAR_KEYED_TEXT(RunningCopilot),
    VELMAR_KEYED_TEXT(CopilotEnabled),
    VELMAR_KEYED_TEXT(CopilotDisabled),
    VELMAR_KEYED_TEXT(CopilotEnabling),
    VELMAR_KEYED_TEXT(ConnectionWarning),
    VELMAR_KEYED_TEXT(Market),
    VELMAR_KEYED_TEXT(Limit),
    VELMAR_KEYED_TEXT(PausedRisk),
};
#undef VELMAR_KEYED_TEXT
// A text added to the record without a key here would stay empty.
static_assert(std::size(c_arKeyedTexts) * sizeof(std::string) == sizeof(TLanguageRoteamentoTexts));

}  // namespace

// The returned reference stays valid until static objects are destroyed at program exit.
const TLanguageRoteamentoTexts& LanguageRoteamentoTexts() {
  // Initialisation of a local static runs once, and threads that arrive meanwhile wait for it. The
  // texts are therefore those of the language in force at the first call; a later change of
  // language does not reach them.
  static const TLanguageRoteamentoTexts texts = [] {
    TLanguageRoteamentoTexts fetched;
    // The key "Market", for example, is translated and stored in the member Market through its
    // pointer.
    for (const auto& [key, text] : c_arKeyedTexts) fetched.*text = Translate("LanguageRoteamentoDataTypesU", key);
    return fetched;
  }();
  return texts;
}

}  // namespace velmar
