#include "core/component_support.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "core/guarded.h"
#include "core/process_formats.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "platform/message_loop.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowComponentStep = 30'000'000;
constexpr std::string_view c_strHintModule = "CustomHintWindowU";

// Shared by the units of this file; each start-up and end runs once per run.
struct TComponentUnits {
  std::mutex csLock;
  std::unique_ptr<TCustomBrivantoComponentManager> Manager;
  // The translation hook, set from whichever thread creates or drops the translator.
  TComponentsTranslateCallback TranslateCallback;
  const TTranslator* pTranslator = nullptr;
  TVelmarLanguage Language = TVelmarLanguage::PT_BR;
  THintWindowTexts HintTexts;
  TThemeApi Theme;
  TOptionalFunctions Functions;
  TDefaultFont Font;
  std::string strStyleName;
  IAnimationCenter* pAnimationCenter = nullptr;
  bool bStarted = false;
};

TComponentUnits& Units() {
  static TComponentUnits& units = *new TComponentUnits;  // lives to the process's end; hosts may call late
  return units;
}

// The hooks of one thread.
struct THookListenerEntry {
  std::uint32_t nFlags;
  THookListener Listener;
};
struct TThreadHooks {
  std::array<bool, 3> arHooked{};
  std::array<std::int32_t, 3> arUsers{};
  std::vector<THookListenerEntry> lstListeners;
};
thread_local std::unique_ptr<TThreadHooks> t_Hooks;

std::size_t KindIndex(THookKind kind) { return static_cast<std::size_t>(kind); }

TThreadHooks& ThreadHooks() {
  if (!t_Hooks) t_Hooks = std::make_unique<TThreadHooks>();
  return *t_Hooks;
}

// Listeners may hook and unhook, so the walk goes over a copy.
template <class Call>
void ForEachHookListener(std::uint32_t nFlag, Call&& call) {
  if (!t_Hooks) return;
  const std::vector<THookListenerEntry> listeners = t_Hooks->lstListeners;
  for (const THookListenerEntry& entry : listeners) {
    if ((entry.nFlags & nFlag) != 0) call(entry.Listener);
  }
}

// A window of the window-effect unit that was made layered or given a region and must be put back.
struct TWindowEffect {
  TWindowHandle Window = NoWindow;
  bool bSaved = false;
};
thread_local TWindowEffect t_WindowEffect;
constexpr TMessageID c_nEffectRestored = 2390;

void RestoreEffectWindow() {
  if (t_WindowEffect.Window == NoWindow) return;
  (void)Post(t_WindowEffect.Window, c_nEffectRestored);
  t_WindowEffect = {};
}

template <class Step>
void TimedComponentStep(std::string_view strName, Step&& step) {
  const TStopwatch watch;
  step();
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowComponentStep) {
    AppendLogComponentsPerformance("TCustomBrivantoComponentManager." + std::string(strName), elapsed);
  }
}

std::string Hint(std::string_view key, std::string_view suffix = {}) {
  std::string text;
  TranslateComponents(c_strHintModule, key, true, text);
  return text + std::string(suffix);
}

}  // namespace

void TCustomBrivantoComponentManager::SetHighContrast(bool a_bValue) {
  if (a_bValue == m_bHighContrast) return;
  m_bHighContrast = a_bValue;
  NotifyOnHighContrastChange(a_bValue);
}

void TCustomBrivantoComponentManager::SetOnlyFocussedScroll(bool a_bValue) {
  if (a_bValue == m_bOnlyFocussedScroll) return;
  m_bOnlyFocussedScroll = a_bValue;
  NotifyOnOnlyFocussedScrolChange(a_bValue);
}

void TCustomBrivantoComponentManager::SetExtraKeys(bool a_bValue) {
  m_bExtraKeys = a_bValue;
  NotifyOnExtraKeysChange(a_bValue);
}

void TCustomBrivantoComponentManager::AddSubscriber(ICustomBrivantoComponentNotifiable* a_Subscriber) {
  if (a_Subscriber && std::ranges::find(m_lstSubscribers, a_Subscriber) == m_lstSubscribers.end()) {
    m_lstSubscribers.push_back(a_Subscriber);
  }
}

void TCustomBrivantoComponentManager::RemoveSubscriber(const ICustomBrivantoComponentNotifiable* a_Subscriber) {
  std::erase(m_lstSubscribers, a_Subscriber);
}

// A listener may leave during its own call, so the walk goes over a copy.
template <class Call>
void TCustomBrivantoComponentManager::Notify(std::string_view strFailure, Call&& call) {
  const std::vector<ICustomBrivantoComponentNotifiable*> subscribers = m_lstSubscribers;
  for (ICustomBrivantoComponentNotifiable* subscriber : subscribers) {
    if (std::ranges::find(m_lstSubscribers, subscriber) == m_lstSubscribers.end()) continue;
    Guarded([&] { call(*subscriber); },
            [&](const std::string& error) {
              ReportSilentError(this, std::string(strFailure) + "\"" + error + "\"");
              RemoveSubscriber(subscriber);
            });
  }
}

void TCustomBrivantoComponentManager::NotifyOnHighContrastChange(bool a_bValue) {
  Notify("TCustomBrivantoComponentManager.NotifyOnHighContrastChange: Exception=",
         [&](ICustomBrivantoComponentNotifiable& s) { s.OnHighContrastChange(a_bValue); });
}

void TCustomBrivantoComponentManager::NotifyOnOnlyFocussedScrolChange(bool a_bValue) {
  Notify("TCustomBrivantoComponentManager.NotifyOnOnlyFocussedScrolChange: Exception=",
         [&](ICustomBrivantoComponentNotifiable& s) { s.OnOnlyFocussedScrollChange(a_bValue); });
}

void TCustomBrivantoComponentManager::NotifyOnExtraKeysChange(bool a_bValue) {
  Notify("TCustomBrivantoComponentManager.NotifyOnExtraKeysChange: Exception=",
         [&](ICustomBrivantoComponentNotifiable& s) { s.OnExtraKeysChange(a_bValue); });
}

TCustomBrivantoComponentManager* CustomBrivantoComponentManager() {
  const std::lock_guard lock(Units().csLock);
  return Units().Manager.get();
}

void InitializeCustomBrivantoComponentManager() {
  Guarded(
      [] {
        TimedComponentStep("InitializeCustomBrivantoComponentManager", [] {
          auto manager = std::make_unique<TCustomBrivantoComponentManager>();
          const std::lock_guard lock(Units().csLock);
          Units().Manager = std::move(manager);
        });
      },
      [](const std::string& error) {
        ReportSilentError(nullptr,
                          "TCustomBrivantoComponentManager.InitializeCustomBrivantoComponentManager: " + error);
      });
}

void FinalizeCustomBrivantoComponentManager() {
  Guarded(
      [] {
        TimedComponentStep("FinalizeCustomBrivantoComponentManager", [] {
          std::unique_ptr<TCustomBrivantoComponentManager> manager;
          {
            const std::lock_guard lock(Units().csLock);
            manager = std::move(Units().Manager);
          }
        });
      },
      [](const std::string& error) {
        ReportSilentError(nullptr, "TCustomBrivantoComponentManager.FinalizeCustomBrivantoComponentManager: " + error);
      });
}

void SetComponentsTranslateEvent(TVelmarLanguage a_Language, const TTranslator* a_Translator,
                                 TComponentsTranslateCallback a_Callback) {
  const std::lock_guard lock(Units().csLock);
  Units().Language = a_Language;
  Units().pTranslator = a_Translator;
  Units().TranslateCallback = std::move(a_Callback);
}

void TranslateComponents(std::string_view a_strIdentification, std::string_view a_strKey, bool a_bErrorWindow,
                         std::string& a_strText) {
  a_strText.clear();
  TComponentsTranslateCallback callback;
  const TTranslator* translator = nullptr;
  {
    const std::lock_guard lock(Units().csLock);
    callback = Units().TranslateCallback;
    translator = Units().pTranslator;
  }
  if (!callback) return;
  Guarded([&] { callback(translator, a_strIdentification, a_strKey, a_strText, a_bErrorWindow); },
          [&](const std::string& error) {
            a_strText.clear();
            ReportSilentError(nullptr, "BrivantoComponentsTranslateUtilsU.TranslateComponents Erro=" + error);
          });
}

void LoadHintWindowTexts() {
  THintWindowTexts texts{Hint("LabelClose", ": "), Hint("LabelOpen", ": "), Hint("LabelHigh", ": "),
                         Hint("LabelLow", ": "),   Hint("Participants"),    Hint("SingleParticipant"),
                         Hint("PublicAccess"),     Hint("PrivateAccess"),   Hint("PremiumAccess"),
                         Hint("AIMessage")};
  const std::lock_guard lock(Units().csLock);
  Units().HintTexts = std::move(texts);
}

THintWindowTexts HintWindowTexts() {
  const std::lock_guard lock(Units().csLock);
  return Units().HintTexts;
}

// The theme library exists only on the desktop system: the table stays empty.
void LoadThemeApi() {
  const std::lock_guard lock(Units().csLock);
  Units().Theme = {};
}

TThemeApi ThemeApi() {
  const std::lock_guard lock(Units().csLock);
  return Units().Theme;
}

void SetControlMarked(TMarkableControl* a_Control, bool a_bValue) {
  if (!a_Control || a_Control->m_bMarked == a_bValue) return;
  a_Control->m_bMarked = a_bValue;
  a_Control->Repaint();
}

IAnimationCenter* AnimationCenter() {
  const std::lock_guard lock(Units().csLock);
  return Units().pAnimationCenter;
}

TOptionalFunctions OptionalFunctions() {
  const std::lock_guard lock(Units().csLock);
  return Units().Functions;
}

void HookThread(THookKind kind) {
  TThreadHooks& hooks = ThreadHooks();
  hooks.arHooked[KindIndex(kind)] = true;
  ++hooks.arUsers[KindIndex(kind)];
}

std::size_t AddHookListener(std::uint32_t nFlags, THookListener listener) {
  TThreadHooks& hooks = ThreadHooks();
  hooks.lstListeners.push_back({nFlags, std::move(listener)});
  return hooks.lstListeners.size();
}

std::intptr_t CallWndProcHook(std::int32_t nCode, std::uint32_t nMessage, TWindowHandle window, std::intptr_t wParam,
                              std::intptr_t lParam) {
  if (nCode != 0) return 0;
  const auto found = std::ranges::find(c_arHookMessages, nMessage);
  if (found == c_arHookMessages.end()) return 0;
  const auto index = static_cast<std::int32_t>(found - c_arHookMessages.begin());
  ForEachHookListener(1U << index, [&](const THookListener& listener) {
    try {
      listener(index, window, wParam, lParam);
    } catch (...) {  // a listener's failure must not reach the window procedure
    }
  });
  return 0;
}

std::intptr_t CBTHook(std::int32_t nCode, TWindowHandle window) {
  if (nCode != c_nCBTDestroyWindow) return 0;
  // After a failure the next hook is not called; it would answer 0 as well.
  Guarded([&] { ForEachHookListener(8, [&](const THookListener& listener) { listener(3, window, 0, 0); }); },
          [](const std::string& error) { ReportSilentError(nullptr, "CBTHook: " + error); });
  return 0;
}

std::intptr_t GetMessageHook(std::int32_t nCode, std::intptr_t wParam, std::intptr_t lParam) {
  if (nCode != 0) return 0;
  ForEachHookListener(16, [&](const THookListener& listener) {
    try {
      listener(4, NoWindow, wParam, lParam);
    } catch (...) {  // as for the window procedures
    }
  });
  return 0;
}

void UnhookThreadHooks(std::uint32_t nMask, bool bForce) {
  if (!t_Hooks) return;
  TThreadHooks& hooks = *t_Hooks;
  for (std::size_t kind = 0; kind < hooks.arHooked.size(); ++kind) {
    if ((nMask & (1U << kind)) == 0) continue;
    if (!bForce && hooks.arUsers[kind] > 0) --hooks.arUsers[kind];
    if (bForce || hooks.arUsers[kind] == 0) {
      hooks.arHooked[kind] = false;
      if (bForce) hooks.arUsers[kind] = 0;
    }
  }
  const bool left = std::ranges::any_of(hooks.arHooked, [](bool hooked) { return hooked; }) ||
                    std::ranges::any_of(hooks.arUsers, [](std::int32_t users) { return users > 0; });
  if (!left) t_Hooks.reset();
}

bool HasThreadHookState() { return t_Hooks != nullptr; }

std::int32_t ThreadHookUsers(THookKind kind) { return t_Hooks ? t_Hooks->arUsers[KindIndex(kind)] : 0; }

TDefaultFont DefaultFont() {
  const std::lock_guard lock(Units().csLock);
  return Units().Font;
}

std::string ActiveStyleName() {
  const std::lock_guard lock(Units().csLock);
  return Units().strStyleName;
}

void SetActiveStyleName(std::string a_strName) {
  const std::lock_guard lock(Units().csLock);
  Units().strStyleName = std::move(a_strName);
}

void InitializeComponentUnits() {
  {
    const std::lock_guard lock(Units().csLock);
    if (std::exchange(Units().bStarted, true)) return;
  }
  InitializeCustomBrivantoComponentManager();
  LoadThemeApi();
  // The scroll-bar style would intercept the theme functions here; without the desktop's theme library its start-up
  // and its end have nothing to do.
  // The translator may have installed its hook already; a hook of an earlier run is kept too.
  LoadHintWindowTexts();
  // The optional functions: the gradient, monitor, foreground-lock, layered-window and registry-rename entry points
  // belong to the desktop system and are not found here.
  {
    const std::lock_guard lock(Units().csLock);
    Units().Functions = {};
    Units().Font = {"Tahoma", 8};
  }
  // The registry routines would bind the key-renaming function of the desktop system's registry library, which only
  // exists there; the Brazilian number format is built here.
  PtBRFormatSettings();
}

void FinalizeComponentUnits() {
  {
    const std::lock_guard lock(Units().csLock);
    if (!std::exchange(Units().bStarted, false)) return;
  }
  {
    const std::lock_guard lock(Units().csLock);
    Units().Font = {};
  }
  // The translation hook stays: the translator that installed it outlives the run and takes it away itself.
  RestoreEffectWindow();
  UnhookThreadHooks(0b111, true);
  {
    const std::lock_guard lock(Units().csLock);
    Units().HintTexts = {};
    Units().pAnimationCenter = nullptr;
  }
  FinalizeCustomBrivantoComponentManager();
}

}  // namespace velmar
