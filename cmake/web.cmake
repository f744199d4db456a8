# The browser build: the shared program over the web platform, compiled by
# Emscripten into zenthopulas.js and zenthopulas.wasm beside the page's own
# files (web/), its icons and its service worker (cmake/web_page.cmake).
# Built by tools/web.sh.

# The generator of the embedded files and the icon maker run on the build
# machine, built by its own compiler; the globs only say when to run them again.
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

# The shared program over the web platform; with the benchmark's play scene
# over the runner's platform, for ?bench.
add_executable(zenthopulas ${ZO_COMMON_SOURCES} ${ZO_WEB_SOURCES} ${ZO_EMBEDDED_SOURCE}
  bench/page_bench.cpp
  bench/play_scene.cpp
  src/platform/headless/headless_platform.cpp)
set_target_properties(zenthopulas PROPERTIES SUFFIX ".js")
target_include_directories(zenthopulas PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
zo_program_definitions(zenthopulas PRIVATE)
# The program ends by throwing ProgramEnd; the pacing's sleeps yield to the
# browser through Asyncify.
target_compile_options(zenthopulas PRIVATE -fexceptions -O2)
target_link_options(zenthopulas PRIVATE
  -fexceptions -O2 -sASYNCIFY -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
  -sEXIT_RUNTIME=0 -sINCOMING_MODULE_JS_API=[print,printErr,onAbort])

add_custom_target(zo_web_icons DEPENDS ${ZO_WEB_ICON_DIR}/icon-512.png)
add_dependencies(zenthopulas zo_web_icons)
# Run at every build (it is quick): the page's files may change without a new link.
add_custom_target(zo_web_page ALL
  COMMAND ${CMAKE_COMMAND} -DZO_SOURCE_DIR=${CMAKE_SOURCE_DIR} -DZO_OUT=${CMAKE_BINARY_DIR}
          -DZO_ICON_DIR=${ZO_WEB_ICON_DIR} -DZO_VERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/web_page.cmake
  COMMENT "Putting the page's files, icons and service worker beside the game"
  VERBATIM)
add_dependencies(zo_web_page zenthopulas)
