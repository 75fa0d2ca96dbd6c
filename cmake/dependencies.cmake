# Everything comes from Debian; scripts/packages.txt names the packages.

find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

add_library(velmar_dependencies INTERFACE)
target_include_directories(velmar_dependencies INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
target_link_libraries(velmar_dependencies INTERFACE Threads::Threads OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB
                      CURL::libcurl SQLite::SQLite3 fmt::fmt nlohmann_json::nlohmann_json PkgConfig::PCRE2
                      PkgConfig::LIBZIP backtrace ${CMAKE_DL_LIBS})
