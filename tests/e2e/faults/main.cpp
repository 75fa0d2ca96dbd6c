// The program's own main: started as a child (see child_host.h), it runs that child and ends; otherwise the tests.
#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "e2e/faults/child_host.h"

namespace velmar::test {
namespace {

struct TChild {
  std::string_view strName;
  int (*Body)(const std::string& mode);
};

constexpr TChild c_Children[] = {
    {"exit", ExitWithoutFinalising},
    {"saves", SaveUntilStopped},
    {"exports", AnswerHostileCalls},
    {"firstGenerationDrops", FollowFirstGenerationCallbacksThroughDrops},
};

int RunChild(std::string_view name) {
  const char* mode = std::getenv("VELMAR_FAULTS_CHILD_MODE");
  for (const TChild& child : c_Children) {
    if (child.strName != name) continue;
    try {
      return child.Body(mode ? mode : "");
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "child %.*s failed: %s\n", static_cast<int>(name.size()), name.data(), failure.what());
      return 1;
    }
  }
  std::fprintf(stderr, "no child called %.*s\n", static_cast<int>(name.size()), name.data());
  return 2;
}

}  // namespace
}  // namespace velmar::test

int main(int argc, char** argv) {
  // A child's further arguments are the library's, which reads them from the process's command line.
  if (argc >= 2 && std::string_view(argv[1]).starts_with(velmar::test::c_strChildOption)) {
    return velmar::test::RunChild(std::string_view(argv[1]).substr(velmar::test::c_strChildOption.size()));
  }
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
