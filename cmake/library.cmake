# One static library per line of src/layers.txt, and the shared library that holds them all.

velmar_add_precompiled_header(velmar_pch <fmt/format.h>)
target_link_libraries(velmar_pch PRIVATE velmar_dependencies)

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS src/layers.txt)
file(STRINGS src/layers.txt layer_lines REGEX "^[a-z]")

# Every folder of the list: a folder's sources leave out those of a folder inside it that the list names apart, which
# go to that folder's own layer (routing/manager/backoffice, below routing/manager).
set(listed_folders "")
foreach(line IN LISTS layer_lines)
  separate_arguments(folders UNIX_COMMAND "${line}")
  list(POP_FRONT folders layer)
  list(APPEND listed_folders ${folders})
endforeach()
list(REMOVE_ITEM listed_folders "|")

set(VELMAR_LAYERS "")
set(below velmar_dependencies)
foreach(line IN LISTS layer_lines)
  separate_arguments(folders UNIX_COMMAND "${line}")
  list(POP_FRONT folders layer)
  # The parts of a line, which only the layer check tells apart, make one library.
  list(REMOVE_ITEM folders "|")
  set(sources "")
  foreach(folder IN LISTS folders)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} src/${folder}/*.cpp)
    foreach(inner IN LISTS listed_folders)
      if(inner MATCHES "^${folder}/")
        list(FILTER found EXCLUDE REGEX "^src/${inner}/")
      endif()
    endforeach()
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(velmar_${layer} STATIC ${sources})
    target_link_libraries(velmar_${layer} PUBLIC ${below})
    target_precompile_headers(velmar_${layer} REUSE_FROM velmar_pch)
    list(APPEND VELMAR_LAYERS velmar_${layer})
    set(below velmar_${layer})
  endif()
  foreach(folder IN LISTS folders)
    set(VELMAR_LAYER_OF_${folder} ${below})
  endforeach()
endforeach()
set(VELMAR_TOP_LAYER ${below})

file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/velmar_dll.cpp CONTENT "")
add_library(VelmarDLL SHARED ${PROJECT_BINARY_DIR}/velmar_dll.cpp)
foreach(layer IN LISTS VELMAR_LAYERS)
  target_sources(VelmarDLL PRIVATE $<TARGET_OBJECTS:${layer}>)
endforeach()
target_include_directories(VelmarDLL INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
target_link_libraries(VelmarDLL PRIVATE velmar_dependencies)
target_link_options(VelmarDLL PRIVATE LINKER:--no-undefined LINKER:--exclude-libs,ALL
                    LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/exports.map)
set_target_properties(VelmarDLL PROPERTIES LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/exports.map)

# The soname's number changes only with what a host built against the header relies on: a record of the header, an
# export or a callback's signature that changes or goes. A release that keeps them keeps the number, whatever its
# version, so that hosts go on loading it without a rebuild.
set(VELMAR_ABI_VERSION 1)
set_target_properties(VelmarDLL PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${VELMAR_ABI_VERSION})
