/*
 * Takes icon pictures and "no logo" reports through its own window and turns them into a cache,
 * image list entries and calls to listeners. EnqueueIcon and NotifyNoLogo only queue or post, and
 * the maps and sets change later, when ProcessMessage runs for the window. A picture goes from the
 * queue through ProcessIcon to HandleNotification, which decides by the marks in m_hsDefault
 * whether it is stored or dropped as outdated. The default pictures are loaded in the constructor,
 * so they are there before the first notification is handled.
 */
#include "periphery/icons/icon_manager.h"

#include <atomic>

#include "core/build_profile.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/registry_config.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "periphery/images/image_lists.h"
#include "periphery/images/image_utils.h"
#include "platform/clock.h"

namespace velmar {
namespace {

constexpr std::size_t c_nIconsPerWakeUp = 15;
constexpr std::int64_t c_nIconBatchNanos = 100'000'000;
// Milliseconds, unlike the nanosecond limits beside it.
constexpr std::uint32_t c_nIconPauseMs = 300;
constexpr std::int64_t c_nSlowMessage = 100'000'000;

// False until a manager has been constructed; atomic, so SVGRequestEnabled needs no lock.
constinit std::atomic<bool> s_bSVGRequestEnabled = false;

struct TDefaultPictures {
  std::string_view strDefault;
  std::string_view strRounded;
};

// The first build that holds chooses.
TDefaultPictures DefaultPictureNames() {
  if (IsOrrinBuild()) return {"PngIconDefaultORRIN", "PngIconDefaultORRINRounded"};
  if (IsMarlowBuild()) return {"PngIconDefaultMW", "PngIconDefaultMWRounded"};
  // The theme is read once, when the manager is constructed; a later change of theme does not
  // reload these pictures.
  if (IsVoskBuild()) {
    return DarkThemeFlag ? TDefaultPictures{"PngIconDefaultVOSKDark", "PngIconDefaultVOSKRoundedDark"}
                         : TDefaultPictures{"PngIconDefaultVOSKLight", "PngIconDefaultVOSKRoundedLight"};
  }
  return {"PngIconDefault", "PngIconDefaultRounded"};
}

TIconIdentifier DefaultID(std::string name) {
  return TIconIdentifier::Create(std::move(name), TIconType::itUnknown, TIconDimension::id16x16, TIconTheme::ithColor,
                                 TIconFormat::ifPNG);
}

}  // namespace

// The window is declared before the queue and so exists when the queue takes its handle; on
// destruction the queue goes first.
TIconManager::TIconManager()
    : m_Window([this](TMessage& message) { ProcessMessage(message); }),
      m_mhUpdateIcons(m_Window.Handle(), WM_NOTIFY_ICON_READY) {
  s_bSVGRequestEnabled = ReadRegBool(ProgramRegistryKey(), "SVGRequestEnabled", false);
  AddHandleToDropBlacklist(m_Window.Handle());
  LoadDefaultIcons();
}

TIconManager::~TIconManager() {
  m_lstSubscribers.Clear();
  m_mhUpdateIcons.Clear();
}

// The identifier is allocated once and never freed, so the reference stays valid even while other
// statics are destroyed at exit.
const TIconIdentifier& TIconManager::DefaultIconID() {
  static const TIconIdentifier& id = *new TIconIdentifier(DefaultID("Default"));
  return id;
}

const TIconIdentifier& TIconManager::DefaultRoundedIconID() {
  static const TIconIdentifier& id = *new TIconIdentifier(DefaultID("DefaultRounded"));
  return id;
}

void TIconManager::AddSubscriber(IIconNotifiable* a_Subscriber) { m_lstSubscribers.Add(a_Subscriber); }

void TIconManager::RemoveSubscriber(const IIconNotifiable* a_Subscriber) { m_lstSubscribers.Remove(a_Subscriber); }

// The picture is not in the cache when this returns: Icon finds it only after ProcessIcon has
// taken it from the queue.
void TIconManager::EnqueueIcon(TNotifyIcon a_NotifyIcon) { m_mhUpdateIcons.Send(std::move(a_NotifyIcon)); }

// The decoration is removed because HandleNotification looks in m_hsNoLogo with the normal form; a
// decorated key would not be found there.
void TIconManager::NotifyNoLogo(const TIconIdentifier& a_IconID) {
  SafePostMessage(m_Window.Handle(), WM_ICON_NO_LOGO, a_IconID.WithDecoration(TIconDecoration::idNormal));
}

// Null means either no entry or an entry without a picture, such as a default that failed to load;
// HasIcon tells the two apart.
std::shared_ptr<TPicture> TIconManager::Icon(const TIconIdentifier& a_IconID) const {
  const auto found = m_dctIcons.find(a_IconID);
  return found == m_dctIcons.end() ? nullptr : found->second;
}

void TIconManager::SetNoLogoIcon(const TIconIdentifier& a_IconID, std::shared_ptr<TPicture> a_Picture) {
  m_dctNoLogoIcons.insert_or_assign(a_IconID, std::move(a_Picture));
}

void TIconManager::ProcessMessage(TMessage& message) {
  const TStopwatch watch;
  try {
    switch (message.ID()) {
      case WM_NOTIFY_ICON_READY: ProcessIcon(); break;
      case WM_ICON_NO_LOGO: ProcessNoLogo(message.Take<TIconIdentifier>()); break;
      default: break;
    }
  } catch (...) {  // the window procedure lets nothing out, and reports nothing
  }
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowMessage) {
    AppendLogPerformance("TIconManager.ProcessMessage : " + GetWindowMessageName(message.ID()),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

void TIconManager::LoadDefaultIcons() {
  const TDefaultPictures names = DefaultPictureNames();
  const std::pair<const TIconIdentifier&, std::string_view> defaults[] = {{DefaultIconID(), names.strDefault},
                                                                          {DefaultRoundedIconID(), names.strRounded}};
  for (const auto& [id, name] : defaults) {
    // A failed load still stores its null picture, so the key exists either way and only the image
    // list is skipped.
    std::shared_ptr<TPicture> picture = LoadResourceIntoImage(name, false).Release();
    m_dctIcons.insert_or_assign(id, picture);
    if (picture) {
      TImageDescription desc;
      AddPictureToImageList(id, *picture, desc);
    }
  }
}

// At most 15 notifications and 100 ms a wake-up, then a pause, so that a burst does not hold the connector thread.
void TIconManager::ProcessIcon() {
  // The time is checked between notifications, so one that takes 250 ms is finished and then ends
  // the batch. With 40 quick ones waiting, the wake-ups handle 15, 15 and 10.
  const TStopwatch watch;
  for (std::size_t handled = 0; handled < c_nIconsPerWakeUp && watch.ElapsedNanos() < c_nIconBatchNanos; ++handled) {
    std::optional<TNotifyIcon> notification = m_mhUpdateIcons.Get();
    if (!notification) break;
    HandleNotification(*notification);
  }
  m_mhUpdateIcons.Resend(c_nIconPauseMs);
}

// A real picture is always stored and clears the mark of its icon; a default one is stored only
// while the mark stands. For a marked icon, a default picture is stored and the mark stays, then
// the real one replaces it, and a default that comes after that is logged as outdated and dropped.
void TIconManager::HandleNotification(TNotifyIcon& notification) {
  using enum TIconDecoration;
  const TIconIdentifier& id = notification.IconID;
  // Read before the erase below, which would otherwise hide that a placeholder is being replaced.
  const bool wasDefault = m_hsDefault.contains(id);
  if (!notification.bDefault) {
    m_hsDefault.erase(id);
    AppendLogVelmar("TIconManager.ProcessIcon: [RemoveDefault] {}", id.ToString());
    // A real picture overrules an earlier "no logo" report, whatever decoration it arrives with.
    if (m_hsNoLogo.contains(id.WithDecoration(idNormal))) RemoveNoLogoDecorations(id);
  }
  if (!notification.bDefault && id.IconDecoration == idNormal) {
    for (const TIconDecoration decoration : {idDelay, idAuction, idInvalid}) {
      const TIconIdentifier decorated = id.WithDecoration(decoration);
      if (!m_hsDefault.contains(decorated)) continue;
      // The decorated picture would be drawn from the new one here; the library draws no decorations.
      AppendLogVelmar("TIconManager.ProcessIcon: [Redecorate] {}", decorated.ToString());
    }
  }
  if (!notification.bDefault || wasDefault) {
    if (wasDefault) AppendLogVelmar("TIconManager.ProcessIcon: [ReplaceDefault] {}", id.ToString());
    // The picture may be null when only an SVG came; the entry is made all the same.
    m_dctIcons.insert_or_assign(id, notification.Icon);
    TImageDescription desc;
    if (notification.Icon) AddPictureToImageList(id, *notification.Icon, desc);
    if (notification.SVG) AddSVGToImageList(id, notification.SVG, desc);
    NotifyUpdateIconChange(notification);
  } else {
    AppendLogVelmar("TIconManager.ProcessIcon: [Outdated] {}", id.ToString());
    // Gives up only this notification's share of the picture; the cached one stays.
    notification.Icon.reset();
  }
  AppendLogVelmar("TIconManager.ProcessIcon: [{}] {}", notification.strFrom, id.ToString());
}

// Listeners always get the empty description: they look their image up themselves.
void TIconManager::NotifyUpdateIconChange(const TNotifyIcon& notification) {
  // Runs after the cache and the image lists are updated, so a listener that looks its icon up
  // from here finds the new picture.
  m_lstSubscribers.ForEachSubscriber(
      "TIconManager.NotifyUpdateIconChange", TWalkOrder::Forward, [&](IIconNotifiable& subscriber) {
        subscriber.UpdateIconChange(notification.IconID, notification.Icon, TImageDescription::Create(-1, nullptr));
      });
}

// Only records the report: a picture already cached for the icon stays. A repeated report changes
// nothing.
void TIconManager::ProcessNoLogo(const TIconIdentifier& a_IconID) {
  m_hsNoLogo.insert(a_IconID);
  AppendLogVelmar("TIconManager.ProcessNoLogo: [NoLogo] {}", a_IconID.ToString());
}

void TIconManager::RemoveNoLogoDecorations(const TIconIdentifier& a_IconID) {
  using enum TIconDecoration;
  AppendLogVelmar("TIconManager.RemoveNoLogoDecorations: {}", a_IconID.ToString());
  m_hsNoLogo.erase(a_IconID.WithDecoration(idNormal));
  // The pictures are stored per decoration while the mark is kept once, so every form has to be
  // dropped here.
  for (const TIconDecoration decoration : {idNormal, idDelay, idAuction, idInvalid, idPair}) {
    m_dctNoLogoIcons.erase(a_IconID.WithDecoration(decoration));
  }
}

bool SVGRequestEnabled() { return s_bSVGRequestEnabled; }

namespace {
std::unique_ptr<TIconManager>& IconManagerInstance() {
  static std::unique_ptr<TIconManager>& instance = *new std::unique_ptr<TIconManager>;
  return instance;
}
}  // namespace

// A second call keeps the existing manager. The port gets a bare pointer; ownership stays with
// IconManagerInstance.
void CreateIconManager() {
  if (IsVelmarDLL() || IconManagerInstance()) return;
  IconManagerInstance() = std::make_unique<TIconManager>();
  g_IconManager = IconManagerInstance().get();
}

// The port is cleared first, so that nobody reaches through it a manager that is being destroyed.
// Harmless without a manager, and CreateIconManager may be called again afterwards.
void DestroyIconManager() {
  g_IconManager = nullptr;
  IconManagerInstance().reset();
}

}  // namespace velmar
