# Everything comes from Debian; scripts/packages.txt names the packages.

find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(PNG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

add_library(velmar_dependencies INTERFACE)
target_include_directories(velmar_dependencies INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
target_link_libraries(velmar_dependencies INTERFACE Threads::Threads OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB
                      CURL::libcurl SQLite::SQLite3 fmt::fmt nlohmann_json::nlohmann_json PkgConfig::PCRE2
                      PkgConfig::LIBZIP PNG::PNG backtrace ${CMAKE_DL_LIBS})

# libbacktrace comes with g++. Another compiler is given its header alone, so that g++'s own intrinsics stay out of
# its way, and the library by its full path.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  execute_process(COMMAND gcc -print-file-name=include/backtrace.h OUTPUT_VARIABLE gcc_backtrace_header
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND gcc -print-file-name=libbacktrace.a OUTPUT_VARIABLE gcc_backtrace_library
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/gcc_headers)
  file(COPY_FILE ${gcc_backtrace_header} ${PROJECT_BINARY_DIR}/gcc_headers/backtrace.h ONLY_IF_DIFFERENT)
  target_include_directories(velmar_dependencies SYSTEM INTERFACE ${PROJECT_BINARY_DIR}/gcc_headers)
  cmake_path(GET gcc_backtrace_library PARENT_PATH gcc_library_folder)
  target_link_directories(velmar_dependencies INTERFACE ${gcc_library_folder})
endif()
