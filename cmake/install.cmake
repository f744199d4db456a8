# What `cmake --install` and the Debian package (`cpack -G DEB`) install.
#
# `cmake --install build --prefix P` puts both programs in P/bin; the package
# puts them in /usr/games, as Debian does for games. Either way the programs
# find themselves in a folder named bin or games, which is how the game knows
# it is installed (src/platform/sdl/sdl_folders.h).
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS zenthopulas zenthopulas-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(TARGETS zenthopulas zenthopulas-sim RUNTIME DESTINATION games COMPONENT games EXCLUDE_FROM_ALL)

install(FILES data/zenthopulas.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT data)
install(FILES data/org.zenthopulas.zenthopulas.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT data)
install(DIRECTORY ${ZO_ICON_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT data)

set(ZO_PACKAGE_MAINTAINER "The ZENTHOPULAS developers <dev@zenthopulas.local>"
  CACHE STRING "The package's maintainer, Name <address>, also named in its changelog")
configure_file(data/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)

# Manual pages and the changelog go in compressed the way Debian wants them:
# gzip -9 without a name or time stamp, so the bytes do not change from one
# build to the next.
set(ZO_COMPRESSED_DIR ${CMAKE_BINARY_DIR}/compressed)
set(ZO_COMPRESSED_FILES)
foreach(pair ${CMAKE_SOURCE_DIR}/man/zenthopulas.6:zenthopulas.6.gz
             ${CMAKE_SOURCE_DIR}/man/zenthopulas-sim.6:zenthopulas-sim.6.gz
             ${CMAKE_BINARY_DIR}/debian/changelog:changelog.gz)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 source)
  list(GET pair 1 target)
  add_custom_command(
    OUTPUT ${ZO_COMPRESSED_DIR}/${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZO_COMPRESSED_DIR}
    COMMAND gzip -9nc ${source} > ${ZO_COMPRESSED_DIR}/${target}
    DEPENDS ${source}
    COMMENT "Compressing ${source}")
  list(APPEND ZO_COMPRESSED_FILES ${ZO_COMPRESSED_DIR}/${target})
endforeach()
add_custom_target(zo_compressed ALL DEPENDS ${ZO_COMPRESSED_FILES})
install(FILES ${ZO_COMPRESSED_DIR}/zenthopulas.6.gz ${ZO_COMPRESSED_DIR}/zenthopulas-sim.6.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT data)
install(FILES data/debian/copyright ${ZO_COMPRESSED_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT data)
# Only the package says why lintian may find the address on the local network.
if(ZO_PACKAGE_MAINTAINER MATCHES "\\.local>$")
  install(FILES data/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME zenthopulas COMPONENT games EXCLUDE_FROM_ALL)
endif()

# The Debian package: everything above but with the programs in games/.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zenthopulas)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# One package made of the two components that leave out the bin folder.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL games data)
set(CPACK_DEBIAN_PACKAGE_NAME zenthopulas)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "${ZO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fixed-screen arcade shooter against marching invaders")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Fifty invaders march across the screen, step down at each edge and speed
up as their numbers fall. The player's base fires one shot at a time from
behind crumbling bunkers, and a mystery ship crosses the top for a bonus.
.
The options screen chooses the picture style, the backdrop, colour or
mono, the number of bunkers and full screen or a window. The game plays
with the keyboard or a gamepad.
.
The package also holds zenthopulas-sim, the same game without a window,
driven by a script, for testing and recording.")
include(CPack)
