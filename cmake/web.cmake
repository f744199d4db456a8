# The browser build: the shared program over the web platform, compiled by
# Emscripten into zenthopulas.js and zenthopulas.wasm beside index.html and
# page.js. Built by tools/web.sh.

# The generator of the embedded files runs on the build machine, built by
# its own compiler; the globs only say when to run it again.
set(ZO_HOST_CXX /usr/bin/c++ CACHE FILEPATH "The build machine's C++ compiler, for the asset generator")
set(ZO_HOST_DIR ${CMAKE_BINARY_DIR}/host)
set(ZO_EMBEDDED_SOURCE ${ZO_HOST_DIR}/generated/embedded_files.cpp)
file(GLOB ZO_ART_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/assets/art/*.txt)
file(GLOB ZO_ASSETGEN_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/assetgen/*)
add_custom_command(
  OUTPUT ${ZO_EMBEDDED_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX
          ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR}/cmake/assetgen_host -B ${ZO_HOST_DIR}
          -DCMAKE_CXX_COMPILER=${ZO_HOST_CXX}
  COMMAND ${CMAKE_COMMAND} --build ${ZO_HOST_DIR}
  DEPENDS ${ZO_ART_FILES} ${ZO_ASSETGEN_FILES} ${CMAKE_SOURCE_DIR}/cmake/assets.cmake
  COMMENT "Generating embedded images, sounds and font with the build machine's compiler"
  VERBATIM)

add_executable(zenthopulas ${ZO_COMMON_SOURCES} ${ZO_WEB_SOURCES} ${ZO_EMBEDDED_SOURCE})
set_target_properties(zenthopulas PROPERTIES SUFFIX ".js")
target_include_directories(zenthopulas PRIVATE ${CMAKE_SOURCE_DIR}/src)
zo_program_definitions(zenthopulas PRIVATE)
# The program ends by throwing ProgramEnd; the pacing's sleeps yield to the
# browser through Asyncify.
target_compile_options(zenthopulas PRIVATE -fexceptions -O2)
target_link_options(zenthopulas PRIVATE
  -fexceptions -O2 -sASYNCIFY -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
  -sEXIT_RUNTIME=0 -sINCOMING_MODULE_JS_API=[print,printErr,onAbort])

foreach(file index.html page.js)
  add_custom_command(TARGET zenthopulas POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${file} ${CMAKE_BINARY_DIR}/${file}
    VERBATIM)
endforeach()
