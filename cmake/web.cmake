# The browser build: the shared program over the web platform, compiled by
# Emscripten into zenthopulas.js and zenthopulas.wasm beside the page's own
# files (web/), its icons and its service worker (cmake/web_page.cmake).
# Built by tools/web.sh.

include(cmake/host_assets.cmake)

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
# browser through Asyncify. Asyncify instruments every function that might
# be on the stack during a sleep, which it must assume of any that makes an
# indirect call or allocates (operator new calls the new handler through a
# pointer); the drawing functions never are (they draw and return), and
# left uninstrumented the play frame costs about a tenth less in the page.
set(ZO_NEVER_SLEEPS "*Draw*" "*Shade*" "*Blend*" "operator new*")
list(JOIN ZO_NEVER_SLEEPS "\", \"" ZO_NEVER_SLEEPS_JSON)
file(WRITE ${CMAKE_BINARY_DIR}/asyncify-remove.json "[\"${ZO_NEVER_SLEEPS_JSON}\"]\n")
target_compile_options(zenthopulas PRIVATE -fexceptions -O2)
target_link_options(zenthopulas PRIVATE
  -fexceptions -O2 -sASYNCIFY -sASYNCIFY_REMOVE=@${CMAKE_BINARY_DIR}/asyncify-remove.json
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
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
