# Embeds every file under resources/ in the library, where platform/resources.h finds it by its relative path.

set(resource_root ${PROJECT_SOURCE_DIR}/resources)
set(resource_list ${PROJECT_BINARY_DIR}/resources.txt)
set(resource_source ${PROJECT_BINARY_DIR}/embedded_resources.cpp)

file(GLOB_RECURSE resource_names CONFIGURE_DEPENDS RELATIVE ${resource_root} ${resource_root}/*)
list(TRANSFORM resource_names PREPEND ${resource_root}/ OUTPUT_VARIABLE resource_files)
# Rewritten only when it changes, which is how the build learns of a removed file.
file(CONFIGURE OUTPUT ${resource_list} CONTENT "${resource_names}")

add_custom_command(OUTPUT ${resource_source}
  COMMAND ${CMAKE_COMMAND} -DROOT=${resource_root} -DLIST=${resource_list} -DOUTPUT=${resource_source}
          -P ${CMAKE_CURRENT_LIST_DIR}/embed_resources.cmake
  DEPENDS ${resource_files} ${resource_list} ${CMAKE_CURRENT_LIST_DIR}/embed_resources.cmake
  COMMENT "Embedding resources" VERBATIM)
target_sources(velmar_platform PRIVATE ${resource_source})
