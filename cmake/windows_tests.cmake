# The unit tests of the Windows build, run under Wine by ctest through the
# toolchain's CMAKE_CROSSCOMPILING_EMULATOR (tests/windows/unit_tests.sh
# gives them a Wine prefix of their own).
if(NOT ZO_BUILD_TESTS)
  return()
endif()
enable_testing()
find_package(GTest CONFIG REQUIRED)

# Left out, by what they need that Windows has not:
# - they start the runner or the game as child processes, or run the
#   program in a child, through fork and waitpid (tests/support/sim_run.h,
#   tests/support/in_process_run.h): command_line, faults, front_screens,
#   hostile_files, input_files, no_display, no_sound_device, recording,
#   runner_drawing, runner, saves, screenshot, sdl_replay, session, soak,
#   standard_streams;
# - they check POSIX file modes, symbolic links and folder permissions:
#   settings_files; the Linux folder rules (XDG_DATA_HOME): sdl_folders;
# - SdlTestPlatform's X11 and child-process machinery: sdl_game_controls,
#   sdl_game_sound.
# The runner's equality with the Linux one is tests/windows/sim_equal.sh;
# the game in a window is tests/windows/window.sh.
set(ZO_WINDOWS_TEST_SOURCES
  tests/assets/assets_catalogue_test.cpp
  tests/assets/bunker_shape_test.cpp
  tests/assets/font_glyphs_test.cpp
  tests/assets/sound_levels_test.cpp
  tests/base/shared_helpers_test.cpp
  tests/display/render_reference_test.cpp
  tests/display/render_test.cpp
  tests/game/collision_test.cpp
  tests/game/game_bunker_test.cpp
  tests/game/game_formation_test.cpp
  tests/game/game_invader_shots_test.cpp
  tests/game/game_mystery_ship_test.cpp
  tests/game/game_player_test.cpp
  tests/game/game_replay_test.cpp
  tests/game/game_scoring_test.cpp
  tests/game/game_wave_test.cpp
  tests/platform/image/image_decode_test.cpp
  tests/platform/image/plain_decoders_test.cpp
  tests/platform/image/sdl_reference_decoders.cpp
  tests/platform/sdl/sdl_audio_test.cpp
  tests/platform/sdl/sdl_display_test.cpp
  tests/platform/sdl/sdl_input_test.cpp
  tests/program/input_queries_test.cpp
  tests/program/pacing_test.cpp
  tests/windows/replace_file_windows_test.cpp)
add_executable(zo_tests ${ZO_WINDOWS_TEST_SOURCES})
target_link_libraries(zo_tests PRIVATE zo_core zo_sdl GTest::gtest GTest::gtest_main)
target_compile_definitions(zo_tests PRIVATE ZO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_include_directories(zo_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
include(GoogleTest)
# Listed when ctest runs (under Wine), not at build time.
gtest_discover_tests(zo_tests DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)
