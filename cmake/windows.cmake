# The Windows build, cross-compiled by mingw-w64 (cmake/windows-toolchain.cmake,
# tools/windows.sh): the game and the runner, each one self-contained .exe
# with every library linked in statically, and the unit tests that run under
# Wine. A file's Windows form is its twin named <name>_windows.cpp.

include(cmake/host_assets.cmake)

set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)

# libstdc++, libgcc and the thread library inside the .exe, not beside it.
add_link_options(-static)

set(ZO_WINDOWS_CORE_SOURCES ${ZO_COMMON_SOURCES} ${ZO_DESKTOP_SOURCES})
list(TRANSFORM ZO_WINDOWS_CORE_SOURCES REPLACE "/(replace_file|stop_signals|standard_streams)\\.cpp$" "/\\1_windows.cpp")

add_library(zo_core STATIC ${ZO_WINDOWS_CORE_SOURCES} ${ZO_EMBEDDED_SOURCE})
target_include_directories(zo_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
zo_program_definitions(zo_core PUBLIC)
target_link_libraries(zo_core PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB)

add_library(zo_sdl STATIC ${ZO_SDL_SOURCES})
target_link_libraries(zo_sdl PUBLIC zo_core SDL2_mixer::SDL2_mixer-static SDL2::SDL2-static)

# The game has a window and no console; the runner is a console program.
add_executable(zenthopulas WIN32 src/shell/main_desktop.cpp)
target_link_libraries(zenthopulas PRIVATE zo_sdl)

add_executable(zenthopulas-sim src/shell/main_sim.cpp)
target_link_libraries(zenthopulas-sim PRIVATE zo_core)

include(cmake/windows_tests.cmake)
