# One program per file of fuzz/targets/. With VELMAR_FUZZ (clang only) it is a libFuzzer target; otherwise it is
# linked with the replay driver, and the tests run the seed corpus of fuzz/corpus/<name>/ through it.

option(VELMAR_FUZZ "Build the fuzz targets for libFuzzer; needs clang" OFF)

# The file formats are read in every layer, so a program takes what it needs from all of them.
function(velmar_add_fuzz_program program source)
  add_executable(${program} ${source} fuzz/client_harness.cpp)
  target_include_directories(${program} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${program} PRIVATE ${VELMAR_TOP_LAYER} velmar_sandbox)
endfunction()

file(GLOB fuzz_targets CONFIGURE_DEPENDS fuzz/targets/*.cpp)
foreach(source IN LISTS fuzz_targets)
  cmake_path(GET source STEM name)
  velmar_add_fuzz_program(fuzz_${name} ${source})
  if(VELMAR_FUZZ)
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(fuzz_${name} PRIVATE fuzz/replay_main.cpp)
    if(VELMAR_BUILD_TESTS)
      add_test(NAME fuzz/${name} COMMAND fuzz_${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
      set_tests_properties(fuzz/${name} PROPERTIES ENVIRONMENT
                           "ASAN_OPTIONS=max_allocation_size_mb=256:allocator_may_return_null=0")
      velmar_label_tests(fuzz_${name} fuzz/${name})
    endif()
  endif()
endforeach()

# The seed writers of fuzz/seeds/, one for a target each: they save a small state with the library's own code, and what
# they write is kept in fuzz/corpus/<name>/, but for the seeds that CI's replay would take minutes over, which
# scripts/soak writes anew into the fuzzer's own corpus.
file(GLOB fuzz_seed_writers CONFIGURE_DEPENDS fuzz/seeds/*.cpp)
foreach(source IN LISTS fuzz_seed_writers)
  cmake_path(GET source STEM name)
  velmar_add_fuzz_program(fuzz_seeds_${name} ${source})
endforeach()
