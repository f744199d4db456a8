# The second Debian package from this source, zenthopulas-scores: the score
# server with both runners in /usr/lib/zenthopulas-scores/, a link in
# /usr/bin, its manual page, the systemd unit, the unit's options file and
# the maintainer scripts that make its system user. Everything is in the
# `scores` component, left out of a plain `cmake --install`. One target
# builds what it needs, installs the component into a folder of its own and
# packs that with its own CPack configuration:
#   cmake --build BUILD --target zo_scores_package   # BUILD/zenthopulas-scores_VERSION_ARCH.deb
set(ZO_SCORES_STAGE ${CMAKE_BINARY_DIR}/scores-package)
file(MAKE_DIRECTORY ${ZO_SCORES_STAGE})
file(CREATE_LINK ../lib/zenthopulas-scores/zenthopulas-scores ${ZO_SCORES_STAGE}/zenthopulas-scores SYMBOLIC)
foreach(pair ${CMAKE_SOURCE_DIR}/man/zenthopulas-scores.1:zenthopulas-scores.1.gz
             ${CMAKE_SOURCE_DIR}/doc/operators.md:operators.md.gz)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 source)
  list(GET pair 1 target)
  add_custom_command(
    OUTPUT ${ZO_SCORES_STAGE}/${target}
    COMMAND gzip -9nc ${source} > ${ZO_SCORES_STAGE}/${target}
    DEPENDS ${source}
    COMMENT "Compressing ${source}")
  list(APPEND ZO_SCORES_COMPRESSED ${ZO_SCORES_STAGE}/${target})
endforeach()
add_custom_target(zo_scores_package_files ALL DEPENDS ${ZO_SCORES_COMPRESSED} zo_compressed)

set(ZO_SCORES_LIB usr/lib/zenthopulas-scores)
install(TARGETS zenthopulas-scores zenthopulas-sim ${ZO_OTHER_RUNNER} RUNTIME DESTINATION ${ZO_SCORES_LIB}
  COMPONENT scores EXCLUDE_FROM_ALL)
install(FILES ${ZO_SCORES_STAGE}/zenthopulas-scores DESTINATION usr/bin COMPONENT scores EXCLUDE_FROM_ALL)
install(FILES ${ZO_SCORES_STAGE}/zenthopulas-scores.1.gz DESTINATION usr/share/man/man1
  COMPONENT scores EXCLUDE_FROM_ALL)
install(FILES data/debian/copyright ${ZO_COMPRESSED_DIR}/changelog.gz ${ZO_SCORES_STAGE}/operators.md.gz
  DESTINATION usr/share/doc/zenthopulas-scores COMPONENT scores EXCLUDE_FROM_ALL)
install(FILES data/zenthopulas-scores.service DESTINATION lib/systemd/system COMPONENT scores EXCLUDE_FROM_ALL)
install(FILES data/debian/scores/scores.env DESTINATION etc/zenthopulas-scores COMPONENT scores EXCLUDE_FROM_ALL)
if(ZO_PACKAGE_MAINTAINER MATCHES "\\.local>$")
  file(READ data/debian/lintian-overrides overrides)
  string(REPLACE "zenthopulas:" "zenthopulas-scores:" overrides "${overrides}")
  file(WRITE ${ZO_SCORES_STAGE}/lintian-overrides "${overrides}")
  install(FILES ${ZO_SCORES_STAGE}/lintian-overrides DESTINATION usr/share/lintian/overrides
    RENAME zenthopulas-scores COMPONENT scores EXCLUDE_FROM_ALL)
endif()

set(ZO_SCORES_SCRIPTS ${CMAKE_SOURCE_DIR}/data/debian/scores)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/CPackConfig-scores.cmake @ONLY CONTENT [[
# Made by cmake/scores_package.cmake: the zenthopulas-scores package.
set(CPACK_GENERATOR DEB)
set(CPACK_INSTALLED_DIRECTORIES "@ZO_SCORES_STAGE@/root;/")
set(CPACK_PACKAGE_DIRECTORY "@CMAKE_BINARY_DIR@")
set(CPACK_PACKAGE_NAME zenthopulas-scores)
set(CPACK_PACKAGE_VERSION "@PROJECT_VERSION@")
set(CPACK_PACKAGE_FILE_NAME "zenthopulas-scores-@PROJECT_VERSION@")
set(CPACK_SYSTEM_NAME Linux)
set(CPACK_TOPLEVEL_TAG Linux)
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_INSTALL_PREFIX /)
set(CPACK_SET_DESTDIR OFF)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "@ZO_PACKAGE_MAINTAINER@")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "@ZO_PACKAGE_MAINTAINER@")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bubblewrap)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  "@ZO_SCORES_SCRIPTS@/postinst;@ZO_SCORES_SCRIPTS@/prerm;@ZO_SCORES_SCRIPTS@/postrm;@ZO_SCORES_SCRIPTS@/conffiles")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "score table server for the zenthopulas game")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Players of zenthopulas send the recording of a game to this server. It
replays every recording with the game's own headless runner, in a sandbox,
and enters the score the replay reached, never a number the player claims.
.
The server keeps its table in SQLite or PostgreSQL, answers a small HTTP
interface and a table page, and can spread verification over several
machines. The package runs it as its own system user under systemd, with
its table in /var/lib/zenthopulas-scores.")
set(CPACK_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
]])

add_custom_target(zo_scores_package
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZO_SCORES_STAGE}/root
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --component scores --prefix ${ZO_SCORES_STAGE}/root --strip
  COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig-scores.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Packing zenthopulas-scores"
  VERBATIM)
add_dependencies(zo_scores_package zenthopulas-scores zo_scores_package_files)
