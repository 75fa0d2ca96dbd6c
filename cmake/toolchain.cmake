# Compiler and linker settings that every target shares.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# Thin archives only point at their objects, so a one-file change does not copy a whole layer.
set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_FINISH "")

# Prices must come out the same on every processor, so multiplications and additions are never fused.
# g++ is the compiler of every gate. clang builds only the fuzz targets, where its warnings are shown but not fatal,
# but for the one below.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fPIC -ffp-contract=off -Wall -Wextra -Werror -Wno-missing-field-initializers)
  # After inlining, g++ 12 reports these inside std::string, std::vector and std::optional for correct code.
  add_compile_options(-Wno-restrict -Wno-maybe-uninitialized -Wno-stringop-overflow -Wno-stringop-overread
                      -Wno-array-bounds -Wno-free-nonheap-object)
  # And this for a walk that links itself into a subscriber list, although its destructor unlinks it.
  add_compile_options($<$<CONFIG:Release>:-Wno-dangling-pointer>)
  # Thread storage through TLS descriptors: wherever the library's thread storage is static, as when it is loaded with
  # the program, a reading of a thread variable is then a load, where the default model calls __tls_get_addr each
  # time; loaded later, a descriptor finds it as that call would. Every post and every message reads its thread's loop
  # state and id, and the dates, the host's calls and the engine's lock read theirs. For every target, so that the
  # shared precompiled headers are built with it too.
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    add_compile_options(-mtls-dialect=gnu2)
  endif()
else()
  add_compile_options(-fPIC -ffp-contract=off -Wall -Wextra -Wno-missing-field-initializers)
  # A pointer to a field of a packed record may be misaligned, which the sanitizer of a clang build stops at: such a
  # field is copied out. g++ makes this warning an error with all the others.
  add_compile_options(-Werror=address-of-packed-member)
endif()

if(VELMAR_SANITIZE)
  add_compile_options(-fsanitize=${VELMAR_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${VELMAR_SANITIZE})
endif()

find_program(MOLD mold)
if(MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Paths are hashed relative to the checkout, so that all worktrees share one cache. A header changed while a compile
# reads it is left for ccache to notice (no include_file_mtime or include_file_ctime sloppiness): otherwise an object
# built from the old text is kept under the new text's hash, and every checkout is later given it.
find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1
      CCACHE_INODECACHE=1 CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE})
endif()

set(VELMAR_PRECOMPILED_HEADERS <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <deque> <filesystem>
    <functional> <map> <memory> <mutex> <optional> <ranges> <set> <shared_mutex> <span> <string> <thread>
    <unordered_map> <unordered_set> <variant> <vector>)

# An otherwise empty target that owns a precompiled header for others to reuse.
function(velmar_add_precompiled_header name)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/${name}.cpp CONTENT "")
  add_library(${name} OBJECT ${PROJECT_BINARY_DIR}/${name}.cpp)
  target_precompile_headers(${name} PRIVATE ${VELMAR_PRECOMPILED_HEADERS} ${ARGN})
endfunction()
