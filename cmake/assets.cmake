# The embedded files and the font are generated at build time by
# zo_assetgen (tools/assetgen) from the text art in src/assets/art.
# Also included by cmake/assetgen_host, the browser build's generator.
get_filename_component(ZO_ROOT_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(ZO_ASSETGEN_SOURCES
  ${ZO_ROOT_DIR}/tools/assetgen/art.cpp
  ${ZO_ROOT_DIR}/tools/assetgen/backdrop_brown_planet.cpp
  ${ZO_ROOT_DIR}/tools/assetgen/backdrop_domed_city.cpp
  ${ZO_ROOT_DIR}/tools/assetgen/backdrop_orange_planet.cpp
  ${ZO_ROOT_DIR}/tools/assetgen/bmp.cpp
  ${ZO_ROOT_DIR}/tools/assetgen/canvas.cpp
  ${ZO_ROOT_DIR}/tools/assetgen/dmath.cpp
  ${ZO_ROOT_DIR}/tools/assetgen/emit.cpp
  ${ZO_ROOT_DIR}/tools/assetgen/main.cpp
  ${ZO_ROOT_DIR}/tools/assetgen/noise.cpp
  ${ZO_ROOT_DIR}/tools/assetgen/sfx_blasts.cpp
  ${ZO_ROOT_DIR}/tools/assetgen/sfx_bonus.cpp
  ${ZO_ROOT_DIR}/tools/assetgen/sfx_boom.cpp
  ${ZO_ROOT_DIR}/tools/assetgen/sfx_march.cpp
  ${ZO_ROOT_DIR}/tools/assetgen/sfx_ufo.cpp
  ${ZO_ROOT_DIR}/tools/assetgen/stars.cpp
  ${ZO_ROOT_DIR}/tools/assetgen/synth.cpp
  ${ZO_ROOT_DIR}/tools/assetgen/wav.cpp)
add_executable(zo_assetgen ${ZO_ASSETGEN_SOURCES})
# The painted pictures and synthesised sounds must come out byte for byte
# the same from every compiler and build type.
target_compile_options(zo_assetgen PRIVATE -ffp-contract=off -fno-fast-math)

set(ZO_ART_DIR ${ZO_ROOT_DIR}/src/assets/art)
file(GLOB ZO_ART_FILES CONFIGURE_DEPENDS ${ZO_ART_DIR}/*.txt)
set(ZO_EMBEDDED_SOURCE ${CMAKE_BINARY_DIR}/generated/embedded_files.cpp)

add_custom_command(
  OUTPUT ${ZO_EMBEDDED_SOURCE}
  COMMAND zo_assetgen ${ZO_ART_DIR} ${ZO_EMBEDDED_SOURCE}
  DEPENDS zo_assetgen ${ZO_ART_FILES}
  COMMENT "Generating embedded images, sounds and font"
  VERBATIM)

set(ZO_GENERATED_SOURCES ${ZO_EMBEDDED_SOURCE})
