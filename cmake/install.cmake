# What a host builds against: the library, the header, a CMake package and a pkg-config file.

include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

# The version has one home, the constant that the logins send.
file(STRINGS src/core/build_profile.h version_line REGEX "c_LibraryVersion = ")
string(REGEX REPLACE ".*{([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+)}.*" "\\1.\\2.\\3.\\4" VELMAR_VERSION "${version_line}")

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Velmar)
install(TARGETS VelmarDLL EXPORT Velmar INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/velmar TYPE INCLUDE)
install(EXPORT Velmar NAMESPACE Velmar:: FILE VelmarConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(VelmarConfigVersion.cmake VERSION ${VELMAR_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VelmarConfigVersion.cmake DESTINATION ${package_dir})

# Its paths are relative to itself, so that it stays right under `cmake --install --prefix`.
cmake_path(RELATIVE_PATH CMAKE_INSTALL_FULL_INCLUDEDIR BASE_DIRECTORY ${CMAKE_INSTALL_FULL_LIBDIR}
           OUTPUT_VARIABLE include_from_lib)
file(CONFIGURE OUTPUT velmar.pc @ONLY CONTENT [[
libdir=${pcfiledir}/..
includedir=${libdir}/@include_from_lib@

Name: Velmar
Description: Market data and order routing for a host program
Version: @VELMAR_VERSION@
Libs: -L${libdir} -lVelmarDLL
Cflags: -I${includedir}
]])
install(FILES ${PROJECT_BINARY_DIR}/velmar.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
