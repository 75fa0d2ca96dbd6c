// The icon manager on the connector thread: its batches, its placeholders and the icons without logo.
#include <gtest/gtest.h>

#include <chrono>

#include "periphery/icons/icon_manager.h"
#include "platform/image.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;

// Feeds a real icon manager with finished icons, placeholders and reports of missing logos, and
// checks what it stores, logs and passes on. EnqueueIcon and NotifyNoLogo only queue their work;
// it is done when PumpMessages runs the loop, and larger bursts go on as the test clock advances.
// The fixture subscribes itself and records the name of each changed icon. Decoration is part of
// an icon's identity, so the same name can be a placeholder in one decoration and absent in
// another.
TIconIdentifier Icon(std::string name, TIconDecoration decoration = TIconDecoration::idNormal) {
  return TIconIdentifier::Create(std::move(name), TIconType::itCompany, TIconDimension::id16x16, TIconTheme::ithColor,
                                 TIconFormat::ifPNG)
      .WithDecoration(decoration);
}

// Builds what the store sends for a loaded file; bDefault marks the picture as a placeholder
// instead of the icon's own.
TNotifyIcon Notification(const TIconIdentifier& id, bool bDefault = false) {
  TNotifyIcon notification;
  notification.IconID = id;
  notification.strFrom = "File";
  notification.bDefault = bDefault;
  notification.Icon = std::make_shared<TPicture>();
  TBitmap32 bitmap(TBitmapKind::bkGPBitmap, 16, 16);
  bitmap.Clear(0xFF00FF00);
  notification.Icon->LoadFromBytes(EncodePNG(bitmap));
  return notification;
}

class IconManager : public testing::Test, protected IIconNotifiable {
 protected:
  IconManager() { m_Manager.AddSubscriber(this); }

  void UpdateIconChange(const TIconIdentifier& a_IconID, const std::shared_ptr<TPicture>& a_Icon,
                        const TImageDescription& a_IconDesc) override {
    m_lstChanged.push_back(a_IconID.strIcon);
    EXPECT_NE(a_Icon, nullptr);
    // Subscribers get the picture itself, without a place in an image list: index -1 and no list.
    EXPECT_EQ(a_IconDesc.ImageIndex, -1);
    EXPECT_EQ(a_IconDesc.ImageList, nullptr);
  }

  TLeftoversDropped m_Leftovers;
  TTempDataFolder m_Folder;
  TTestClock m_Clock;
  TLogCapture m_Log;
  TIconManager m_Manager;
  std::vector<std::string> m_lstChanged;
};

TEST_F(IconManager, ABurstIsHandledFifteenAtATimeWithPausesOfThreeHundredMilliseconds) {
  // 40 icons make batches of 15, 15 and 10, handled at 0, 300 and 600 ms. The steps of 299 and 1
  // ms pin each pause to the millisecond.
  for (int i = 0; i < 40; ++i) m_Manager.EnqueueIcon(Notification(Icon("T" + std::to_string(i))));
  PumpMessages();
  EXPECT_EQ(m_lstChanged.size(), 15U);
  m_Clock.RunFor(299ms);
  EXPECT_EQ(m_lstChanged.size(), 15U);
  m_Clock.RunFor(1ms);
  EXPECT_EQ(m_lstChanged.size(), 30U);
  m_Clock.RunFor(299ms);
  EXPECT_EQ(m_lstChanged.size(), 30U);
  m_Clock.RunFor(1ms);
  EXPECT_EQ(m_lstChanged.size(), 40U);
  EXPECT_EQ(m_lstChanged.back(), "T39");
  EXPECT_TRUE(m_Manager.HasIcon(Icon("T39")));
  EXPECT_EQ(m_Log.Count("TIconManager.ProcessIcon: [File] "), 40);
  // Two more pauses with an empty queue must not report an icon twice.
  m_Clock.RunFor(600ms);
  EXPECT_EQ(m_lstChanged.size(), 40U);
}

TEST_F(IconManager, ADefaultForAnIconThatWaitsForNoneIsOutdated) {
  m_Manager.EnqueueIcon(Notification(Icon("ABC"), true));
  PumpMessages();
  EXPECT_TRUE(m_Log.Contains("TIconManager.ProcessIcon: [Outdated] ABC | Company | 16x16 | PNG | Normal"));
  EXPECT_FALSE(m_Manager.HasIcon(Icon("ABC")));
  EXPECT_TRUE(m_lstChanged.empty());

  // Marking the icon as waiting for a placeholder is what makes the same notification acceptable
  // now.
  m_Manager.MarkDefault(Icon("ABC"));
  m_Manager.EnqueueIcon(Notification(Icon("ABC"), true));
  PumpMessages();
  EXPECT_TRUE(m_Log.Contains("TIconManager.ProcessIcon: [ReplaceDefault] ABC"));
  EXPECT_TRUE(m_Manager.HasIcon(Icon("ABC")));
  EXPECT_TRUE(m_Manager.IsDefault(Icon("ABC")));
  // Its own icon ends the placeholder.
  m_Manager.EnqueueIcon(Notification(Icon("ABC")));
  PumpMessages();
  EXPECT_TRUE(m_Log.Contains("TIconManager.ProcessIcon: [RemoveDefault] ABC"));
  EXPECT_FALSE(m_Manager.IsDefault(Icon("ABC")));
  // The placeholder and the icon's own picture were each reported; the outdated one was not.
  EXPECT_EQ(m_lstChanged.size(), 2U);
}

TEST_F(IconManager, NoLogoRecordsTheUndecoratedIconAndItsOwnIconClearsThePlaceholders) {
  // Reported with the auction decoration but recorded under the normal one, so one record covers
  // the name in each decoration.
  m_Manager.NotifyNoLogo(Icon("XYZ", TIconDecoration::idAuction));
  PumpMessages();
  EXPECT_TRUE(m_Manager.IsNoLogo(Icon("XYZ")));
  EXPECT_FALSE(m_Manager.IsNoLogo(Icon("XYZ", TIconDecoration::idAuction)));
  EXPECT_TRUE(m_Log.Contains("TIconManager.ProcessNoLogo: [NoLogo] XYZ | Company | 16x16 | PNG | Normal"));

  for (const auto decoration : {TIconDecoration::idNormal, TIconDecoration::idDelay, TIconDecoration::idAuction,
                                TIconDecoration::idInvalid, TIconDecoration::idPair}) {
    m_Manager.SetNoLogoIcon(Icon("XYZ", decoration), std::make_shared<TPicture>());
  }
  // The icon arrives as Delay, yet it also clears the record and the placeholders of other
  // decorations.
  m_Manager.EnqueueIcon(Notification(Icon("XYZ", TIconDecoration::idDelay)));
  PumpMessages();
  EXPECT_FALSE(m_Manager.IsNoLogo(Icon("XYZ")));
  for (const auto decoration : {TIconDecoration::idNormal, TIconDecoration::idPair}) {
    EXPECT_FALSE(m_Manager.HasNoLogoIcon(Icon("XYZ", decoration)));
  }
  EXPECT_TRUE(m_Log.Contains("TIconManager.RemoveNoLogoDecorations: XYZ | Company | 16x16 | PNG | Delay"));
}

TEST_F(IconManager, AnOwnIconRedecoratesTheDecoratedPlaceholders) {
  m_Manager.MarkDefault(Icon("DEF", TIconDecoration::idAuction));
  m_Manager.EnqueueIcon(Notification(Icon("DEF")));
  PumpMessages();
  EXPECT_TRUE(m_Log.Contains("TIconManager.ProcessIcon: [Redecorate] DEF | Company | 16x16 | PNG | Auction"));
  // Only decorations marked as placeholders are drawn again; Delay was never marked for this name.
  EXPECT_FALSE(m_Log.Contains("[Redecorate] DEF | Company | 16x16 | PNG | Delay"));
}

TEST_F(IconManager, TheDefaultPicturesAreLookedForAndAreAbsentHere) {
  // The temporary folder holds no pictures. The identifiers are known all the same, so HasIcon
  // being true does not promise that Icon returns a picture.
  EXPECT_TRUE(m_Manager.HasIcon(TIconManager::DefaultIconID()));
  EXPECT_TRUE(m_Manager.HasIcon(TIconManager::DefaultRoundedIconID()));
  EXPECT_EQ(m_Manager.Icon(TIconManager::DefaultIconID()), nullptr);
  EXPECT_FALSE(SVGRequestEnabled());
}

TEST(IconManagerCreation, TheLibraryMakesNone) {
  CreateIconManager();
  EXPECT_EQ(g_IconManager.load(), nullptr);
  // Must also cope with there being no manager to destroy.
  DestroyIconManager();
}

}  // namespace
}  // namespace velmar::test
