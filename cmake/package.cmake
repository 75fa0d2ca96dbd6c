# Debian packages of the release build, made by scripts/package: libvelmar holds the library, libvelmar-dev what a host
# builds against, and the second depends on the first of the same version. The packages' own dependencies are the
# Debian packages whose libraries the library links, as dpkg-shlibdeps finds them; those it opens only at run time
# (the sound library) are not among them, since a host without them still loads it.

# Who made the packages goes into their control files and changelogs; scripts/package names them.
set(VELMAR_PACKAGE_MAINTAINER "" CACHE STRING "The packages' maintainer, as \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME libvelmar)
set(CPACK_PACKAGE_VENDOR VelmarDLL)
set(CPACK_PACKAGE_CONTACT "${VELMAR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")

# A description's first line is its synopsis.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libvelmar)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "market data and order routing for a host program
The shared library that a host loads to log in to the Info, market-data and
routing servers, stream trades and books to its callbacks, route orders and
keep accounts and positions.")
set(ldconfig_trigger ${PROJECT_BINARY_DIR}/package/triggers)
file(CONFIGURE OUTPUT ${ldconfig_trigger} CONTENT "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${ldconfig_trigger})

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libvelmar-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libvelmar (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEV_DESCRIPTION "market data and order routing for a host program (development files)
The C header, the CMake package and the pkg-config file that a host builds
against the shared library of libvelmar.")

# Each package's copyright and changelog, which Debian asks of every package. The changelog's one entry is this
# version's, dated from SOURCE_DATE_EPOCH where it is set (scripts/package sets it to the last commit's time).
string(TIMESTAMP package_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP package_year "%Y" UTC)
set(package_names libvelmar libvelmar-dev)
foreach(component package IN ZIP_LISTS CPACK_COMPONENTS_ALL package_names)
  set(doc ${PROJECT_BINARY_DIR}/package/${package})
  file(CONFIGURE OUTPUT ${doc}/copyright @ONLY CONTENT [[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: VelmarDLL

Files: *
Copyright: @package_year@ the VelmarDLL developers
License: none
 All rights reserved by the VelmarDLL developers; these files come with no
 licence of their own.
]])
  file(CONFIGURE OUTPUT ${doc}/changelog @ONLY CONTENT [[
@package@ (@PROJECT_VERSION@) unstable; urgency=medium

  * Version @PROJECT_VERSION@ of VelmarDLL.

 -- @VELMAR_PACKAGE_MAINTAINER@  @package_date@
]])
  file(ARCHIVE_CREATE OUTPUT ${doc}/changelog.gz PATHS ${doc}/changelog FORMAT raw COMPRESSION GZip
       COMPRESSION_LEVEL 9)
  install(FILES ${doc}/copyright ${doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

# The packages' pkg-config file names the prefix that they install under, as the system's own do, where the install
# tree's names its folders relative to itself. Once cpack has staged the files of both packages, and before it packs
# them, this script puts that form in their place.
set(package_pkg_config ${PROJECT_BINARY_DIR}/package/velmar.pc)
set(package_pkg_config_folders [[
prefix=@CPACK_PACKAGING_INSTALL_PREFIX@
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@
]])
file(CONFIGURE OUTPUT ${package_pkg_config} @ONLY CONTENT "${package_pkg_config_folders}\n${pkg_config_body}")
set(package_pkg_config_script ${PROJECT_BINARY_DIR}/package/pkg-config.cmake)
file(CONFIGURE OUTPUT ${package_pkg_config_script} @ONLY CONTENT [[
file(GLOB_RECURSE staged "${CPACK_TEMPORARY_DIRECTORY}/*/velmar.pc")
if(NOT staged)
  message(FATAL_ERROR "No velmar.pc is staged under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(file IN LISTS staged)
  file(COPY_FILE "@package_pkg_config@" "${file}")
endforeach()
]])
set(CPACK_PRE_BUILD_SCRIPTS ${package_pkg_config_script})

include(CPack)
