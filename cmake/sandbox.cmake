# The loopback servers. They link no layer of the library, so that a misreading of the wire on one side shows.

file(GLOB_RECURSE sandbox_sources CONFIGURE_DEPENDS sandbox/*.cpp)
list(FILTER sandbox_sources EXCLUDE REGEX "/main\\.cpp$")
add_library(velmar_sandbox STATIC ${sandbox_sources})
target_include_directories(velmar_sandbox PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(velmar_sandbox PUBLIC Threads::Threads OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB SQLite::SQLite3
                      fmt::fmt)
target_precompile_headers(velmar_sandbox REUSE_FROM velmar_pch)

add_executable(velmar-sandbox sandbox/main.cpp)
target_link_libraries(velmar-sandbox PRIVATE velmar_sandbox)
