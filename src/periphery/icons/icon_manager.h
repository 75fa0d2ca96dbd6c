// The cache of asset icon pictures on the connector thread: the icon store of the files thread hands it every icon it
// loads and names the icons that the server does not have; the manager keeps the latest picture of each icon, puts it
// into the image list of its kind, and tells its listeners. CreateIconManager makes the one instance, published in
// the port g_IconManager, outside the library build only; the tests make it directly.
//
// Its window takes these:
//   WM_NOTIFY_ICON_READY   nothing: notifications wait in the queue
//   WM_ICON_NO_LOGO        TIconIdentifier
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "core/message_queue.h"
#include "core/subscriber_list.h"
#include "model/ports/icon_manager.h"

namespace velmar {

class TIconManager final : public IIconManager {
 public:
  // On the connector thread.
  TIconManager();
  ~TIconManager();

  void AddSubscriber(IIconNotifiable* a_Subscriber) override;
  void RemoveSubscriber(const IIconNotifiable* a_Subscriber) override;
  void EnqueueIcon(TNotifyIcon a_NotifyIcon) override;
  void NotifyNoLogo(const TIconIdentifier& a_IconID) override;

  TWindowHandle WindowHandle() const { return m_Window.Handle(); }
  // What the manager holds, for its readers on the connector thread.
  bool HasIcon(const TIconIdentifier& a_IconID) const { return m_dctIcons.contains(a_IconID); }
  std::shared_ptr<TPicture> Icon(const TIconIdentifier& a_IconID) const;
  bool IsNoLogo(const TIconIdentifier& a_IconID) const { return m_hsNoLogo.contains(a_IconID); }
  // A placeholder is shown for the icon until its own arrives; the desktop's drawing marks them.
  void MarkDefault(const TIconIdentifier& a_IconID) { m_hsDefault.insert(a_IconID); }
  bool IsDefault(const TIconIdentifier& a_IconID) const { return m_hsDefault.contains(a_IconID); }
  void SetNoLogoIcon(const TIconIdentifier& a_IconID, std::shared_ptr<TPicture> a_Picture);
  bool HasNoLogoIcon(const TIconIdentifier& a_IconID) const { return m_dctNoLogoIcons.contains(a_IconID); }

  static const TIconIdentifier& DefaultIconID();
  static const TIconIdentifier& DefaultRoundedIconID();

 private:
  void ProcessMessage(TMessage& message);
  void LoadDefaultIcons();
  void ProcessIcon();
  void HandleNotification(TNotifyIcon& notification);
  void ProcessNoLogo(const TIconIdentifier& a_IconID);
  void RemoveNoLogoDecorations(const TIconIdentifier& a_IconID);
  void NotifyUpdateIconChange(const TNotifyIcon& notification);

  TMessageWindow m_Window;
  TListSubscriber<IIconNotifiable> m_lstSubscribers;
  std::unordered_set<TIconIdentifier> m_hsDefault;
  std::unordered_set<TIconIdentifier> m_hsRequested;
  std::unordered_map<TIconIdentifier, std::shared_ptr<TPicture>> m_dctIcons;
  std::unordered_set<TIconIdentifier> m_hsNoLogo;
  std::unordered_map<TIconIdentifier, std::shared_ptr<TPicture>> m_dctNoLogoIcons;
  TMessageQueueHandler<TNotifyIcon> m_mhUpdateIcons;
};

// Whether icons may be asked for in SVG; read from the registry when the manager is made.
bool SVGRequestEnabled();

// Outside the library build only, and once.
void CreateIconManager();
void DestroyIconManager();

}  // namespace velmar
