// The component preferences, the translation hook, the thread hooks and the other start-up state of the components.
#include <gtest/gtest.h>

#include "core/component_support.h"
#include "core/process_formats.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"
#include "support/log_capture.h"

namespace velmar::test {
namespace {

struct TRecordingComponent : ICustomBrivantoComponentNotifiable {
  void OnHighContrastChange(bool value) override { lstCalls.push_back(value ? "HighContrast=1" : "HighContrast=0"); }
  void OnOnlyFocussedScrollChange(bool value) override {
    lstCalls.push_back(value ? "OnlyFocussed=1" : "OnlyFocussed=0");
  }
  void OnExtraKeysChange(bool value) override {
    if (bFails) throw Exception("no keys");
    lstCalls.push_back(value ? "ExtraKeys=1" : "ExtraKeys=0");
  }
  std::vector<std::string> lstCalls;
  bool bFails = false;
};

TEST(ComponentManager, OnlyAChangeOfContrastOrScrollingIsToldButExtraKeysAlwaysAre) {
  TCustomBrivantoComponentManager manager;
  TRecordingComponent component;
  manager.AddSubscriber(&component);
  manager.AddSubscriber(&component);
  manager.SetHighContrast(false);
  manager.SetHighContrast(true);
  manager.SetOnlyFocussedScroll(false);
  manager.SetExtraKeys(false);
  manager.SetExtraKeys(false);
  EXPECT_EQ(component.lstCalls, (std::vector<std::string>{"HighContrast=1", "ExtraKeys=0", "ExtraKeys=0"}));
  EXPECT_TRUE(manager.HighContrast());
  manager.RemoveSubscriber(&component);
  manager.RemoveSubscriber(&component);
  EXPECT_EQ(manager.SubscriberCount(), 0U);
}

TEST(ComponentManager, AListenerThatThrowsIsReportedAndGoneForTheNext) {
  TLogCapture log;
  TCustomBrivantoComponentManager manager;
  TRecordingComponent failing, other;
  failing.bFails = true;
  manager.AddSubscriber(&failing);
  manager.AddSubscriber(&other);
  manager.SetExtraKeys(true);
  EXPECT_TRUE(log.Contains("TCustomBrivantoComponentManager.NotifyOnExtraKeysChange: Exception=\"no keys\""));
  EXPECT_EQ(other.lstCalls, std::vector<std::string>{"ExtraKeys=1"});
  failing.bFails = false;
  manager.SetExtraKeys(false);
  EXPECT_TRUE(failing.lstCalls.empty());
  EXPECT_EQ(manager.SubscriberCount(), 1U);
}

TEST(ComponentTranslation, WithoutAHookTheTextIsEmptyAndAFailingHookIsReported) {
  TLogCapture log;
  SetComponentsTranslateEvent(TVelmarLanguage::EN_US, nullptr, {});
  std::string text = "before";
  TranslateComponents("CustomHintWindowU", "LabelOpen", true, text);
  EXPECT_EQ(text, "");

  SetComponentsTranslateEvent(TVelmarLanguage::EN_US, nullptr,
                              [](const TTranslator*, std::string_view, std::string_view, std::string& out, bool) {
                                out = "half";
                                throw Exception("lost");
                              });
  TranslateComponents("CustomHintWindowU", "LabelOpen", true, text);
  EXPECT_EQ(text, "");
  EXPECT_TRUE(log.Contains("BrivantoComponentsTranslateUtilsU.TranslateComponents Erro=lost"));
}

// The translator installs the hook when it is chosen, and the hint texts come through it.
TEST(ComponentTranslation, TheTranslatorsHookGivesTheHintTexts) {
  UseLanguage(TVelmarLanguage::EN_US);
  LoadHintWindowTexts();
  const THintWindowTexts texts = HintWindowTexts();
  EXPECT_EQ(texts.strLabelClose, "Last: ");
  EXPECT_EQ(texts.strLabelLow, "Low: ");
  EXPECT_EQ(texts.strParticipants, "%d participants");
  EXPECT_EQ(texts.strAIMessage, "Say to me what is");
  ReleaseTranslator();
  LoadHintWindowTexts();
  EXPECT_EQ(HintWindowTexts().strLabelClose, ": ");
}

struct TMarkedEdit : TMarkableControl {
  void Repaint() override { ++nRepaints; }
  int nRepaints = 0;
};

TEST(ComponentControls, MarkingRepaintsOnlyOnAChange) {
  TMarkedEdit edit;
  SetControlMarked(&edit, true);
  SetControlMarked(&edit, true);
  SetControlMarked(&edit, false);
  SetControlMarked(nullptr, true);
  EXPECT_EQ(edit.nRepaints, 2);
  EXPECT_FALSE(edit.Marked());
}

TEST(ComponentHooks, ReleasingOneKindKeepsTheOthersAndTheLastFreesTheState) {
  HookThread(THookKind::hkCallWndProc);
  HookThread(THookKind::hkCBT);
  HookThread(THookKind::hkCBT);
  UnhookThreadHooks(0b010, false);
  EXPECT_EQ(ThreadHookUsers(THookKind::hkCBT), 1);
  UnhookThreadHooks(0b001, false);
  EXPECT_TRUE(HasThreadHookState()) << "the window-procedure hook is gone, the other has a user still";
  EXPECT_EQ(ThreadHookUsers(THookKind::hkCallWndProc), 0);
  UnhookThreadHooks(0b010, false);
  EXPECT_FALSE(HasThreadHookState());
}

TEST(ComponentHooks, TheHooksCallTheListenersOfTheirFlags) {
  TLogCapture log;
  std::vector<std::string> calls;
  HookThread(THookKind::hkCBT);
  AddHookListener(0b00010, [&](std::int32_t kind, TWindowHandle, std::intptr_t, std::intptr_t) {
    calls.push_back("watched " + std::to_string(kind));
  });
  AddHookListener(0b01000, [&](std::int32_t kind, TWindowHandle, std::intptr_t, std::intptr_t) {
    calls.push_back("destroyed " + std::to_string(kind));
    throw Exception("in use");
  });
  AddHookListener(0b10000, [&](std::int32_t kind, TWindowHandle, std::intptr_t wParam, std::intptr_t) {
    calls.push_back("message " + std::to_string(kind) + " " + std::to_string(wParam));
  });
  EXPECT_EQ(CallWndProcHook(0, c_arHookMessages[1], NoWindow, 0, 0), 0);
  CallWndProcHook(0, c_arHookMessages[0], NoWindow, 0, 0);
  CallWndProcHook(1, c_arHookMessages[1], NoWindow, 0, 0);
  EXPECT_EQ(CBTHook(c_nCBTDestroyWindow, NoWindow), 0);
  CBTHook(3, NoWindow);
  GetMessageHook(0, 7, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"watched 1", "destroyed 3", "message 4 7"}));
  EXPECT_EQ(log.Count("CBTHook: in use"), 1);
  UnhookThreadHooks(0b111, true);
  EXPECT_FALSE(HasThreadHookState());
}

TEST(ComponentUnits, StartUpFindsNoOptionalFunctionAndTheEndClearsWhatItMade) {
  InitializeComponentUnits();
  ASSERT_NE(CustomBrivantoComponentManager(), nullptr);
  EXPECT_FALSE(OptionalFunctions().bGradientFill);
  EXPECT_FALSE(ThemeApi().bLibrary);
  EXPECT_EQ(DefaultFont().strName, "Tahoma");
  EXPECT_EQ(DefaultFont().nSize, 8);
  EXPECT_EQ(FormatFloat("#,##0.00", 1000.5, PtBRFormatSettings()), "1.000,50");
  FinalizeComponentUnits();
  EXPECT_EQ(CustomBrivantoComponentManager(), nullptr);
  EXPECT_EQ(DefaultFont().strName, "");
}

}  // namespace
}  // namespace velmar::test
