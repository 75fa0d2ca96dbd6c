# One test program per folder of tests/: tests/model/market becomes bin/test_model_market.
#
# Every test carries the name of the program that it runs as its label, and build/test_programs.txt lists those
# programs, so that CI can build, run and delete one program at a time (scripts/test): a sanitizer tree holding all
# of them at once takes tens of gigabytes, and each of them links most of the library.
function(velmar_label_tests program)
  if(ARGN)
    set_tests_properties(${ARGN} PROPERTIES LABELS ${program})
  endif()
  set_property(GLOBAL APPEND PROPERTY VELMAR_TEST_PROGRAMS ${program})
endfunction()

find_package(GTest REQUIRED)
include(GoogleTest)

add_library(velmar_test_dependencies INTERFACE)
target_include_directories(velmar_test_dependencies INTERFACE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
target_link_libraries(velmar_test_dependencies INTERFACE GTest::gmock GTest::gtest fmt::fmt)
# Optimising test bodies would double the time of a release build and show nothing.
target_compile_options(velmar_test_dependencies INTERFACE -O0)

# The main of every test program that brings none of its own: each run in a data folder of its own.
add_library(velmar_test_main OBJECT tests/support/main/test_main.cpp)
target_link_libraries(velmar_test_main PRIVATE velmar_test_dependencies)

velmar_add_precompiled_header(velmar_test_pch <fmt/format.h> <gmock/gmock.h> <gtest/gtest.h>)
target_link_libraries(velmar_test_pch PRIVATE velmar_test_dependencies)

# An archive, so that a program takes only the fixtures that it uses, and only their layers.
file(GLOB support_sources CONFIGURE_DEPENDS tests/support/*.cpp)
if(support_sources)
  add_library(velmar_test_support STATIC ${support_sources})
  target_link_libraries(velmar_test_support PUBLIC velmar_test_dependencies velmar_dependencies velmar_sandbox)
  target_precompile_headers(velmar_test_support REUSE_FROM velmar_test_pch)
endif()

# The library of the layer that holds src/<folder>; all layers for a folder that mirrors none.
function(velmar_layer_of folder result)
  while(folder AND NOT DEFINED VELMAR_LAYER_OF_${folder})
    cmake_path(GET folder PARENT_PATH folder)
  endwhile()
  if(folder)
    set(${result} ${VELMAR_LAYER_OF_${folder}} PARENT_SCOPE)
  else()
    set(${result} ${VELMAR_TOP_LAYER} PARENT_SCOPE)
  endif()
endfunction()

# The folders below the routing manager whose tests build their objects on the manager that owns them, as the library
# does (tests/support/routing_owner.h): their programs link the manager's layer, and with it those between.
set(velmar_tests_on_the_routing_manager routing/settings routing/orders routing/positions routing/accounts
    routing/brokers routing/brokers/algoritmos routing/baskets)

function(velmar_add_test_program folder)
  string(REPLACE "/" "_" name test_${folder})
  file(GLOB sources CONFIGURE_DEPENDS tests/${folder}/*.cpp)
  add_executable(${name} ${sources})
  target_precompile_headers(${name} REUSE_FROM velmar_test_pch)
  target_link_libraries(${name} PRIVATE velmar_test_dependencies)
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/tests/${folder}/main.cpp)
    target_link_libraries(${name} PRIVATE velmar_test_main)
  endif()

  if(folder MATCHES "^e2e/clocked")
    # A host as the others are, but with the library in its own process, so that the test holds its clock.
    velmar_layer_of(${folder} layer)
    target_link_libraries(${name} PRIVATE $<TARGET_NAME_IF_EXISTS:velmar_test_support> ${layer})
  elseif(folder MATCHES "^e2e")
    # These see what a host sees: the public header and the shared library.
    target_link_libraries(${name} PRIVATE VelmarDLL)
  elseif(folder MATCHES "^sandbox")
    # Only for the clock that drives the servers' heartbeats.
    target_link_libraries(${name} PRIVATE velmar_platform)
  else()
    velmar_layer_of(${folder} layer)
    if(folder IN_LIST velmar_tests_on_the_routing_manager)
      set(layer ${VELMAR_LAYER_OF_routing/manager})
    endif()
    target_link_libraries(${name} PRIVATE $<TARGET_NAME_IF_EXISTS:velmar_test_support> ${layer})
  endif()
  if(NOT folder MATCHES "^(platform|core|logging|model)")
    target_link_libraries(${name} PRIVATE $<TARGET_NAME_IF_EXISTS:velmar_sandbox>)
  endif()

  gtest_discover_tests(${name} TEST_PREFIX "${folder}/" DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                       PROPERTIES LABELS ${name})
  velmar_label_tests(${name})
endfunction()

file(GLOB_RECURSE test_folders CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/tests tests/*_test.cpp)
list(TRANSFORM test_folders REPLACE "/[^/]+$" "")
list(REMOVE_DUPLICATES test_folders)
foreach(folder IN LISTS test_folders)
  velmar_add_test_program(${folder})
endforeach()

set_source_files_properties(tests/platform/files_test.cpp PROPERTIES
                            COMPILE_DEFINITIONS VELMAR_RESOURCE_DIR="${PROJECT_SOURCE_DIR}/resources")

set_source_files_properties(tests/routing/protocol/order_log_texts_test.cpp PROPERTIES COMPILE_DEFINITIONS
                            VELMAR_EXPECTED_ORDER_LOGS="${PROJECT_SOURCE_DIR}/tests/routing/protocol/order_logs.txt")
set_source_files_properties(tests/routing/manager/order_log_texts_test.cpp PROPERTIES COMPILE_DEFINITIONS
                            VELMAR_EXPECTED_MANAGER_ORDER_LOGS="${PROJECT_SOURCE_DIR}/tests/routing/manager/order_logs.txt")
set_property(SOURCE tests/routing/manager/order_log_texts_test.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             VELMAR_EXPECTED_MANAGER_REFUSAL_LOGS="${PROJECT_SOURCE_DIR}/tests/routing/manager/refusal_logs.txt")

# The hostile-argument table must name every export of the header.
set_source_files_properties(tests/e2e/faults/exports_test.cpp PROPERTIES
                            COMPILE_DEFINITIONS VELMAR_PUBLIC_HEADER="${PROJECT_SOURCE_DIR}/include/velmar/velmar.h")

# The public header, as C hosts see it.
set(public_header ${PROJECT_SOURCE_DIR}/include/velmar/velmar.h)
set(header_tests ${PROJECT_SOURCE_DIR}/tests/public_header)
set(check_c ${CMAKE_C_COMPILER} -std=c11 -pedantic-errors -Wall -Wextra -Wstrict-prototypes -Werror -fsyntax-only)
add_test(NAME public_header/IsValidC11 COMMAND ${check_c} -x c ${public_header})
# Freestanding, so that no 32-bit C library need be installed.
add_test(NAME public_header/Keeps32BitLayout
         COMMAND ${check_c} -m32 -malign-double -ffreestanding -I${PROJECT_SOURCE_DIR}/include ${header_tests}/layout32.c)
add_test(NAME public_header/ListsExactlyTheExports
         COMMAND ${header_tests}/check_exports ${public_header} $<TARGET_FILE:VelmarDLL>)

add_executable(c_host tests/public_header/c_host.c)
target_link_libraries(c_host PRIVATE VelmarDLL Threads::Threads)
add_test(NAME public_header/ServesACHost COMMAND c_host)
set_tests_properties(public_header/ServesACHost PROPERTIES ENVIRONMENT
                     "VELMAR_DATA_DIR=${PROJECT_BINARY_DIR}/c_host/data;VELMAR_CONFIG_DIR=${PROJECT_BINARY_DIR}/c_host/config")
# It ends without finalising, on purpose, so threads are left unjoined.
set_property(TEST public_header/ServesACHost PROPERTY ENVIRONMENT_MODIFICATION
             "TSAN_OPTIONS=string_append: report_thread_leaks=0")
velmar_label_tests(c_host public_header/IsValidC11 public_header/Keeps32BitLayout public_header/ListsExactlyTheExports
                   public_header/ServesACHost)

# The tables of number, date and text cases once more, under a host that switched to a German locale. The locale is
# built from the system's sources into the build folder, so that the machine needs none installed.
find_program(LOCALEDEF localedef REQUIRED)
set(host_locales ${PROJECT_BINARY_DIR}/locales)
file(MAKE_DIRECTORY ${host_locales})
add_test(NAME platform/HostLocale/Build COMMAND ${LOCALEDEF} -i de_DE -f UTF-8 ${host_locales}/de_DE.UTF-8)
set_tests_properties(platform/HostLocale/Build PROPERTIES FIXTURES_SETUP host_locale)
add_test(NAME platform/HostLocale/TextsIgnoreIt
         COMMAND test_platform
                 --gtest_filter=HostLocale.*:Numbers.*:NumberText.*:DateTime.*:DateTimeText.*:Text.*:Encodings.*)
set_tests_properties(platform/HostLocale/TextsIgnoreIt PROPERTIES
                     FIXTURES_REQUIRED host_locale
                     ENVIRONMENT "LOCPATH=${host_locales};LANG=de_DE.UTF-8;LC_ALL=de_DE.UTF-8;VELMAR_TEST_HOST_LOCALE=de_DE.UTF-8;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/platform/host_locale.supp")
velmar_label_tests(test_platform platform/HostLocale/Build platform/HostLocale/TextsIgnoreIt)

# The own rules of the layer check and of the check of the files that the docs name, each shown on a small tree of the
# test's making, and the set-up's installer run as a user without sudo. The target builds nothing: it stands for the tests in the list of programs that CI builds and runs one
# at a time.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_target(test_scripts)
add_test(NAME scripts/CheckLayers COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/scripts/check_layers_test.py)
add_test(NAME scripts/CheckDocPaths
         COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/scripts/check_doc_paths_test.py)
add_test(NAME scripts/CheckLayerLinks
         COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/scripts/check_layer_links_test.py)
set_tests_properties(scripts/CheckLayerLinks PROPERTIES
                     ENVIRONMENT "CXX=${CMAKE_CXX_COMPILER};AR=${CMAKE_AR};NM=${CMAKE_NM}")
add_test(NAME scripts/InstallPackages
         COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/scripts/install_packages_test.py)
velmar_label_tests(test_scripts scripts/CheckLayers scripts/CheckDocPaths scripts/CheckLayerLinks scripts/InstallPackages)

# The libraries of the layers, lowest first, each calling only its own code and that of those below it. The linker
# would not tell: it takes an archive's symbols from any other on its command line, whatever their order. The target
# builds the libraries, for CI, which builds and runs one program at a time.
add_custom_target(test_layer_links)
add_dependencies(test_layer_links ${VELMAR_LAYERS})
list(TRANSFORM VELMAR_LAYERS REPLACE ".+" "$<TARGET_FILE:\\0>" OUTPUT_VARIABLE layer_libraries)
add_test(NAME layers/EachLibraryCallsOnlyThoseBelow
         COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check-layer-links ${layer_libraries})
set_tests_properties(layers/EachLibraryCallsOnlyThoseBelow PROPERTIES ENVIRONMENT "NM=${CMAKE_NM}")
velmar_label_tests(test_layer_links layers/EachLibraryCallsOnlyThoseBelow)
