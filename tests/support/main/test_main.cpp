// The main of the test programs. Each run has a data folder of its own under the temporary folder, removed at the
// end: a test that sets up no folder of its own writes its logs and settings store there, never beside the program,
// and two programs run at once never share a store.
#include <gmock/gmock.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// A death test's child runs this program again, with the parent's environment: it keeps the parent's folder.
constexpr const char* c_strRunFolder = "VELMAR_TEST_RUN_FOLDER";

class TRunDataFolder {
 public:
  TRunDataFolder() {
    if (const char* inherited = std::getenv(c_strRunFolder)) {
      m_strRoot = inherited;
      return;
    }
    // mkdtemp replaces the six trailing characters with a unique name.
    m_strRoot = (std::filesystem::temp_directory_path() / ("velmar-run-" + std::string(6, 'X'))).string();
    if (!mkdtemp(m_strRoot.data())) {
      std::perror("velmar-run data folder");
      std::exit(2);
    }
    m_bOwned = true;
    setenv(c_strRunFolder, m_strRoot.c_str(), 1);
    const std::string data = m_strRoot + "/data/";
    setenv("VELMAR_DATA_DIR", data.c_str(), 1);
  }
  ~TRunDataFolder() {
    if (!m_bOwned) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_strRoot, ignored);
  }
  TRunDataFolder(const TRunDataFolder&) = delete;
  TRunDataFolder& operator=(const TRunDataFolder&) = delete;

 private:
  std::string m_strRoot;
  bool m_bOwned = false;
};

}  // namespace

int main(int argc, char** argv) {
  const TRunDataFolder folder;
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
