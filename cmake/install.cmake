# What a host builds against: the library, the header, a CMake package and a pkg-config file. The library and its
# links make the runtime component, which is all that a host needs to load it; the rest makes the development one.

# The library goes to the multiarch folder, as Debian's own do, under any prefix.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries")
endif()
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS src/core/build_profile.h)

# Hosts load the library by its plain name as well as by its soname, so the plain link goes with the runtime.
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Velmar)
install(TARGETS VelmarDLL EXPORT Velmar LIBRARY COMPONENT runtime NAMELINK_COMPONENT runtime
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/velmar TYPE INCLUDE COMPONENT dev)
install(EXPORT Velmar NAMESPACE Velmar:: FILE VelmarConfig.cmake DESTINATION ${package_dir} COMPONENT dev)
write_basic_package_version_file(VelmarConfigVersion.cmake VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VelmarConfigVersion.cmake DESTINATION ${package_dir} COMPONENT dev)

# The pkg-config file, in two forms that differ only in where its folders are. The install tree's names them relative
# to the file itself, so that it stays right wherever `cmake --install --prefix` puts the tree; a package's names the
# plain prefix that the package installs under (package.cmake puts that form in the packages).
cmake_path(RELATIVE_PATH CMAKE_INSTALL_FULL_INCLUDEDIR BASE_DIRECTORY ${CMAKE_INSTALL_FULL_LIBDIR}
           OUTPUT_VARIABLE include_from_lib)
set(pkg_config_body [[
Name: Velmar
Description: Market data and order routing for a host program
Version: @PROJECT_VERSION@
Libs: -L${libdir} -lVelmarDLL
Cflags: -I${includedir}
]])
string(CONFIGURE "${pkg_config_body}" pkg_config_body @ONLY)
set(pkg_config_folders [[
libdir=${pcfiledir}/..
includedir=${libdir}/@include_from_lib@
]])
file(CONFIGURE OUTPUT velmar.pc @ONLY CONTENT "${pkg_config_folders}\n${pkg_config_body}")
install(FILES ${PROJECT_BINARY_DIR}/velmar.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
