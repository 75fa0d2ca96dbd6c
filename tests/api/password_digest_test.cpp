#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "api/order_entry_support.h"
#include "routing_library.h"

namespace velmar::test {
namespace {

// The digests are those of the password's ANSI bytes, as md5sum gives them.
TEST(PasswordDigest, IsTheLowerCaseMd5OfTheAnsiText) {
  const std::u16string a55(55, u'a');
  const std::u16string a63(63, u'a');
  const std::u16string a64(64, u'a');
  const struct {
    const char* strName;
    const char16_t* password;
    const char* strDigest;
  } cases[] = {
      {"empty", u"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"none", nullptr, "d41d8cd98f00b204e9800998ecf8427e"},
      {"one unit", u"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"two units", u"ab", "187ef4436122d1cc2f40dc2b92f0eba0"},
      {"short", u"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"one block", a55.c_str(), "ef1772b6dff9a122358552954ad0df65"},
      {"the stack's room but one", a63.c_str(), "b06521f39153d618550606be297466d5"},
      {"two blocks", a64.c_str(), "014842d480b571495a4a0363793f7367"},
      {"long", u"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // E acute and the euro sign have bytes of their own; a character that the code page lacks is a question mark.
      {"beyond ASCII", u"senha\u00e9\u20ac", "3d8c8ed766bc3fd0cbe8bc17b26a0ac3"},
      {"beyond ASCII third", u"ab\u00e9", "c8c1728c9ed19967637d275f57a10098"},
      {"beyond ASCII seventh", u"abcdef\u00e9", "7568ab34ba34302612a84e2b2eeb5f42"},
      {"beyond the code page", u"x\u4e2d", "da388d0565dad60b93c8ea599992bb95"},
  };
  for (const auto& c : cases) EXPECT_EQ(PasswordDigest(c.password), c.strDigest) << c.strName;
}

// With a routing manager, an order's password is digested as before, whether its digest is the one kept or not: the
// kept one is what the password it was of gives, and never what another gives.
class KeptPasswordDigest : public TRoutingLibrary {
 protected:
  void SetUp() override { StartRouting(); }
  void TearDown() override { DLLFinalize(); }
};

TEST_F(KeptPasswordDigest, IsGivenOnlyForItsOwnPassword) {
  const std::string abc = "900150983cd24fb0d6963f7d28e17f72";
  const std::string empty = "d41d8cd98f00b204e9800998ecf8427e";
  const std::string longer = "57edf4a22be3c955ac49da2e2107b67a";
  const char16_t* const longText = u"12345678901234567890123456789012345678901234567890123456789012345678901234567890";
  RunOn(g_nConnectorThreadID, [&] {
    TRoutingPasswordState& kept = g_Roteamento->RoutingPassword().State();
    EXPECT_EQ(PasswordDigest(u"abc"), abc);
    kept.SetPassword(abc);  // as an order that went out with it
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(PasswordDigest(u"abc"), abc) << i;
      EXPECT_EQ(PasswordDigest(u""), empty) << i;
      EXPECT_EQ(PasswordDigest(u"abc"), abc) << i;
      EXPECT_EQ(PasswordDigest(longText), longer) << i;
    }
    kept.SetPassword(empty);
    EXPECT_EQ(PasswordDigest(u"abc"), abc);
    EXPECT_EQ(PasswordDigest(u""), empty);
    EXPECT_EQ(PasswordDigest(u""), empty);
    EXPECT_EQ(PasswordDigest(u"abc"), abc);
    kept.SetPassword({});
    EXPECT_EQ(PasswordDigest(u"abc"), abc);
    EXPECT_EQ(kept.Password(), "");
  });
}

// A host's thread digests its orders' passwords while another sets the kept digest and drops it: every digest is its
// own password's.
TEST_F(KeptPasswordDigest, IsItsPasswordsWhileAnotherThreadSetsAndDropsIt) {
  const std::string abc = "900150983cd24fb0d6963f7d28e17f72";
  const std::string abd = "4911e516e5aa21d327512e0c8b197616";
  TRoutingPasswordState& kept = g_Roteamento->RoutingPassword().State();
  std::atomic<bool> done = false;
  std::thread setter([&] {
    for (int i = 0; !done; ++i) kept.SetPassword(i % 3 == 0 ? abc : i % 3 == 1 ? abd : std::string());
  });
  for (int i = 0; i < 20'000; ++i) {
    const bool second = i % 2 == 1;
    const std::string digest = PasswordDigest(second ? u"abd" : u"abc");
    if (digest != (second ? abd : abc)) {
      ADD_FAILURE() << i << ": " << digest;
      break;
    }
  }
  done = true;
  setter.join();
  kept.SetPassword({});
}

}  // namespace
}  // namespace velmar::test
