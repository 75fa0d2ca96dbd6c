# The hosts that show how the library is used. scripts/demo runs them against the loopback servers.

add_executable(velmar-demo examples/demo_host.c)
target_link_libraries(velmar-demo PRIVATE VelmarDLL)
