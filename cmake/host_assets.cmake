# The embedded files and the icons made on the build machine, by its own
# compiler, for a build whose programs it cannot run (the browser and
# Windows builds). Sets ZO_EMBEDDED_SOURCE and ZO_WEB_ICON_DIR.
# The globs only say when to run them again.
set(ZO_HOST_CXX /usr/bin/c++ CACHE FILEPATH "The build machine's C++ compiler, for the asset generator")
set(ZO_HOST_DIR ${CMAKE_BINARY_DIR}/host)
set(ZO_EMBEDDED_SOURCE ${ZO_HOST_DIR}/generated/embedded_files.cpp)
set(ZO_WEB_ICON_DIR ${ZO_HOST_DIR}/web-icons)
file(GLOB ZO_ART_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/assets/art/*.txt)
file(GLOB ZO_ASSETGEN_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/assetgen/* ${CMAKE_SOURCE_DIR}/tools/icon/*)
add_custom_command(
  OUTPUT ${ZO_EMBEDDED_SOURCE} ${ZO_WEB_ICON_DIR}/icon-512.png
  COMMAND ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX
          ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR}/cmake/assetgen_host -B ${ZO_HOST_DIR}
          -DCMAKE_CXX_COMPILER=${ZO_HOST_CXX}
  COMMAND ${CMAKE_COMMAND} --build ${ZO_HOST_DIR}
  DEPENDS ${ZO_ART_FILES} ${ZO_ASSETGEN_FILES} ${CMAKE_SOURCE_DIR}/cmake/assets.cmake
          ${CMAKE_SOURCE_DIR}/cmake/assetgen_host/CMakeLists.txt
  COMMENT "Generating embedded images, sounds, font and icons with the build machine's compiler"
  VERBATIM)

