# scripts/bench: a host that measures the library through its public header, the loopback servers that it runs in a
# second process, and the FIX reference. The reference alone needs QuickFIX, whose headers want C++14: it is built
# only when the package is there, in a target of its own that nothing else links.

add_executable(velmar-bench bench/host.cpp)
target_link_libraries(velmar-bench PRIVATE VelmarDLL fmt::fmt Threads::Threads)

# The indicator calculators over series held in memory, built as the library builds them, beside the host.
add_executable(velmar-bench-indicators bench/indicators.cpp)
target_include_directories(velmar-bench-indicators PRIVATE ${PROJECT_SOURCE_DIR}/tests)
# The market, partner and trade-flow calculators run on a calculation thread with the data loaders of the tests.
target_link_libraries(velmar-bench-indicators PRIVATE ${VELMAR_LAYER_OF_indicators/partner} velmar_test_support)

# The strategy compiler and machine have no export: they are measured on their layer, the machine over the series of
# the test fixture.
add_executable(velmar-bench-strategy bench/strategy.cpp)
target_include_directories(velmar-bench-strategy PRIVATE ${PROJECT_SOURCE_DIR}/tests)
# The trading strategy runs over the asset-data fixture of the tests.
target_link_libraries(velmar-bench-strategy PRIVATE ${VELMAR_LAYER_OF_strategy} velmar_test_support)

# An account's handling of order reports against the orders of its day, on the trading layers, with the routing
# manager and the data folder of the tests.
add_executable(velmar-bench-orders bench/orders.cpp)
target_include_directories(velmar-bench-orders PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(velmar-bench-orders PRIVATE ${VELMAR_LAYER_OF_routing/manager} velmar_test_support)

# The screen blur, on the periphery layer.
add_executable(velmar-bench-images bench/images.cpp)
target_link_libraries(velmar-bench-images PRIVATE ${VELMAR_LAYER_OF_periphery})

add_executable(velmar-bench-server bench/server.cpp)
target_link_libraries(velmar-bench-server PRIVATE velmar_sandbox)

find_library(QUICKFIX_LIBRARY quickfix)
find_path(QUICKFIX_INCLUDE_DIR quickfix/Application.h)
if(QUICKFIX_LIBRARY AND QUICKFIX_INCLUDE_DIR)
  add_executable(velmar-bench-quickfix bench/quickfix.cpp)
  set_target_properties(velmar-bench-quickfix PROPERTIES CXX_STANDARD 14)
  # It declares what its notifications throw, as C++14 still allowed, and so must their overrides.
  target_compile_options(velmar-bench-quickfix PRIVATE -Wno-deprecated)
  target_include_directories(velmar-bench-quickfix SYSTEM PRIVATE ${QUICKFIX_INCLUDE_DIR})
  target_link_libraries(velmar-bench-quickfix PRIVATE ${QUICKFIX_LIBRARY} Threads::Threads)
endif()
