// What the engine reaches of the visual-component support: the process-wide component preferences and their
// listeners, the translation hook through which components get their texts, the hint-window texts, the theme and
// optional-function tables, the per-thread window hooks, the marked flag of input controls and the animation
// interface. The library shows no component, so most of this only starts and ends with the run.
//
// The preferences, the marked flag and the hint texts are used on the connector thread; the translation hook may be
// installed from any thread; the hook state belongs to the thread that uses it. InitializeComponentUnits runs at the
// first initialisation and FinalizeComponentUnits at DLLFinalize.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/translator.h"
#include "platform/message.h"

namespace velmar {

class TTranslator;

class ICustomBrivantoComponentNotifiable {
 public:
  virtual void OnHighContrastChange(bool a_bValue) = 0;
  virtual void OnOnlyFocussedScrollChange(bool a_bValue) = 0;
  virtual void OnExtraKeysChange(bool a_bValue) = 0;

 protected:
  ~ICustomBrivantoComponentNotifiable() = default;
};

// Three preferences of the components; a listener that throws is reported and leaves the list.
class TCustomBrivantoComponentManager {
 public:
  bool HighContrast() const { return m_bHighContrast; }
  bool OnlyFocussedScroll() const { return m_bOnlyFocussedScroll; }
  bool ExtraKeys() const { return m_bExtraKeys; }
  // These two notify only a change; SetExtraKeys notifies every time.
  void SetHighContrast(bool a_bValue);
  void SetOnlyFocussedScroll(bool a_bValue);
  void SetExtraKeys(bool a_bValue);

  // Not owned. A listener is listed once; removing one that is not listed does nothing.
  void AddSubscriber(ICustomBrivantoComponentNotifiable* a_Subscriber);
  void RemoveSubscriber(const ICustomBrivantoComponentNotifiable* a_Subscriber);
  std::size_t SubscriberCount() const { return m_lstSubscribers.size(); }

  void NotifyOnHighContrastChange(bool a_bValue);
  void NotifyOnOnlyFocussedScrolChange(bool a_bValue);
  void NotifyOnExtraKeysChange(bool a_bValue);

 private:
  template <class Call>
  void Notify(std::string_view strFailure, Call&& call);

  std::vector<ICustomBrivantoComponentNotifiable*> m_lstSubscribers;
  bool m_bHighContrast = false;
  bool m_bOnlyFocussedScroll = false;
  bool m_bExtraKeys = false;
};

// Null outside the run.
TCustomBrivantoComponentManager* CustomBrivantoComponentManager();
void InitializeCustomBrivantoComponentManager();
void FinalizeCustomBrivantoComponentManager();

// The translation routine of the components: (translator, identification, key, text out, error-window flag).
using TComponentsTranslateCallback = std::function<void(const TTranslator* translator, std::string_view identification,
                                                        std::string_view key, std::string& text, bool bErrorWindow)>;
// An empty callback removes the hook.
void SetComponentsTranslateEvent(TVelmarLanguage a_Language, const TTranslator* a_Translator,
                                 TComponentsTranslateCallback a_Callback);
// Empty without a hook, and when the hook fails (which is reported).
void TranslateComponents(std::string_view a_strIdentification, std::string_view a_strKey, bool a_bErrorWindow,
                         std::string& a_strText);

// The hint window's texts: the first four end in ": ".
struct THintWindowTexts {
  std::string strLabelClose, strLabelOpen, strLabelHigh, strLabelLow;
  std::string strParticipants, strSingleParticipant, strPublicAccess, strPrivateAccess, strPremiumAccess;
  std::string strAIMessage;
};
void LoadHintWindowTexts();
THintWindowTexts HintWindowTexts();

// The theme library and its six functions; none of them exists on this platform.
struct TThemeApi {
  bool bLibrary = false;
  bool bCloseThemeData = false, bDrawThemeBackground = false, bDrawThemeEdge = false, bIsThemeActive = false,
       bIsAppThemed = false, bOpenThemeData = false;
};
void LoadThemeApi();
TThemeApi ThemeApi();

// An input control that the routing validation can mark.
class TMarkableControl {
 public:
  virtual ~TMarkableControl() = default;
  bool Marked() const { return m_bMarked; }
  const std::string& Hint() const { return m_strHint; }
  void SetHint(std::string a_strHint) { m_strHint = std::move(a_strHint); }
  virtual void Repaint() = 0;

 private:
  friend void SetControlMarked(TMarkableControl* a_Control, bool a_bValue);
  bool m_bMarked = false;
  std::string m_strHint;
};
// Repaints only on a change; nothing without a control.
void SetControlMarked(TMarkableControl* a_Control, bool a_bValue);

// What an animation of the animation centre calls, on the connector thread.
class IAnimationCaller {
 public:
  virtual void Animate(std::int32_t nAnimationID, std::int32_t nValue, bool bLast, std::int32_t nProg) = 0;

 protected:
  ~IAnimationCaller() = default;
};
class IAnimationCenter {
 public:
  virtual void StopAnimation(std::int32_t nAnimationID) = 0;

 protected:
  ~IAnimationCenter() = default;
};
// Null: the library runs no animations. Cleared at the end of the run.
IAnimationCenter* AnimationCenter();

// The optional system functions that the components bind at start-up; none exists on this platform.
struct TOptionalFunctions {
  bool bGradientFill = false;
  bool bMultiMonitor = false;  // all four monitor functions
  bool bLockSetForegroundWindow = false;
  bool bUpdateLayeredWindow = false;
  bool bRegRenameKey = false;
};
TOptionalFunctions OptionalFunctions();

// The per-thread window hooks. Kind 0 watches window procedures, kind 1 window creation and destruction, kind 2
// messages. A listener's flags select: bits 0 to 2 the three watched messages of kind 0, bit 3 window destruction,
// bit 4 the messages of kind 2.
enum class THookKind : std::uint8_t { hkCallWndProc, hkCBT, hkGetMessage };
using THookListener =
    std::function<void(std::int32_t nKind, TWindowHandle window, std::intptr_t wParam, std::intptr_t lParam)>;
inline constexpr std::array<std::uint32_t, 3> c_arHookMessages = {0xC101, 0xC102, 0xC103};
inline constexpr std::int32_t c_nCBTDestroyWindow = 4;

// On the calling thread: installs a kind or counts one more user of it, and lists a listener.
void HookThread(THookKind kind);
std::size_t AddHookListener(std::uint32_t nFlags, THookListener listener);
// The hook procedures; each then calls the next hook of its kind, whose result it returns (0 here).
std::intptr_t CallWndProcHook(std::int32_t nCode, std::uint32_t nMessage, TWindowHandle window, std::intptr_t wParam,
                              std::intptr_t lParam);
std::intptr_t CBTHook(std::int32_t nCode, TWindowHandle window);
std::intptr_t GetMessageHook(std::int32_t nCode, std::intptr_t wParam, std::intptr_t lParam);
// `nMask` has bit k for kind k. Without force each kind of the mask loses one user; kinds left without users, or all
// of the mask with force, are unhooked; when nothing is left the thread's state goes.
void UnhookThreadHooks(std::uint32_t nMask, bool bForce);
// For the tests: whether the calling thread has hook state, and a kind's users.
bool HasThreadHookState();
std::int32_t ThreadHookUsers(THookKind kind);

// The font that components use by default.
struct TDefaultFont {
  std::string strName;
  std::int32_t nSize = 0;
};
TDefaultFont DefaultFont();

// Start-up at the first initialisation of the process; the end at DLLFinalize. Each runs its steps once.
void InitializeComponentUnits();
void FinalizeComponentUnits();

// The style that a front end applies; none in this library.
std::string ActiveStyleName();
void SetActiveStyleName(std::string a_strName);

}  // namespace velmar
