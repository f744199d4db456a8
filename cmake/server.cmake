# zenthopulas-scores, the score table's server (src/server), and the other
# display variant's runner, so that it can replay recordings of either.
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
pkg_check_modules(LIBSECCOMP REQUIRED IMPORTED_TARGET libseccomp)
find_package(nlohmann_json 3 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
# Boost.Beast (header-only) for the server's HTTP layer; httplib stays for the clients.
find_package(Boost 1.74 REQUIRED)

set(ZO_WWW_DIR ${CMAKE_SOURCE_DIR}/src/server/www)
set(ZO_WWW_SOURCE ${CMAKE_BINARY_DIR}/generated/www_files.cpp)
set(ZO_WWW_FILES
  /table|text/html|${ZO_WWW_DIR}/table.html
  /table-page.js|text/javascript|${ZO_WWW_DIR}/table-page.js
  /table-send.js|text/javascript|${ZO_WWW_DIR}/table-send.js
  /table-page.css|text/css|${ZO_WWW_DIR}/table-page.css)
add_custom_command(
  OUTPUT ${ZO_WWW_SOURCE}
  COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${ZO_WWW_SOURCE}" "-DFILES=${ZO_WWW_FILES}"
          -P ${CMAKE_SOURCE_DIR}/cmake/embed_files.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/embed_files.cmake ${ZO_WWW_DIR}/table.html ${ZO_WWW_DIR}/table-page.js ${ZO_WWW_DIR}/table-send.js
          ${ZO_WWW_DIR}/table-page.css
  COMMENT "Embedding the table page"
  VERBATIM)

# Everything but main, for the tests and fuzz targets too.
add_library(zo_server STATIC
  src/server/client.cpp
  src/server/log.cpp
  src/server/scores_options.cpp
  src/server/serve.cpp
  src/server/work.cpp
  src/server/http/client_address.cpp
  src/server/http/http_message.cpp
  src/server/http/http_server.cpp
  src/server/http/metrics.cpp
  src/server/http/rate_limit.cpp
  src/server/http/request_framing.cpp
  src/server/http/request_text.cpp
  src/server/http/routes.cpp
  src/server/sandbox/sandbox.cpp
  src/server/sandbox/sandbox_child.cpp
  src/server/sandbox/sandbox_codec.cpp
  src/server/sandbox/sandbox_filter.cpp
  src/server/sandbox/sandbox_host.cpp
  src/server/sandbox/sandbox_link.cpp
  src/server/sandbox/temp_folders.cpp
  src/server/store/backup.cpp
  src/server/store/data_folder.cpp
  src/server/store/migrations.cpp
  src/server/store/store.cpp
  src/server/store/store_postgres.cpp
  src/server/store/store_sqlite.cpp
  src/server/verify/digest.cpp
  src/server/verify/heartbeat.cpp
  src/server/verify/recording_check.cpp
  src/server/verify/summary.cpp
  src/server/verify/verification.cpp
  src/server/verify/verify.cpp
  src/server/verify/worker.cpp
  ${ZO_WWW_SOURCE})
target_include_directories(zo_server PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(zo_server PUBLIC
  $<$<OR:$<BOOL:${ZO_SANITIZE}>,$<BOOL:${ZO_FUZZ}>>:ZO_SANITIZED_RUNNER>)
# Of the game, only its files as text: recordings, scripts and settings.
target_link_libraries(zo_server PUBLIC zo_game_files
  PkgConfig::CPP_HTTPLIB Boost::headers PkgConfig::LIBPQ PkgConfig::LIBSECCOMP nlohmann_json::nlohmann_json SQLite::SQLite3 OpenSSL::Crypto Threads::Threads)

add_executable(zenthopulas-scores src/server/main_scores.cpp)
target_link_libraries(zenthopulas-scores PRIVATE zo_server)

option(ZO_SERVER_BOTH_VARIANTS "Also build the runner of the other display variant, for the server" ON)
if(ZO_SERVER_BOTH_VARIANTS)
  if(ZO_FIXED_SCALE_DISPLAY)
    set(ZO_OTHER_VARIANT 0)
    set(ZO_OTHER_RUNNER zenthopulas-sim-scaled)
  else()
    set(ZO_OTHER_VARIANT 1)
    set(ZO_OTHER_RUNNER zenthopulas-sim-fixed)
  endif()
  add_library(zo_core_other STATIC ${ZO_COMMON_SOURCES} ${ZO_DESKTOP_SOURCES} ${ZO_GENERATED_SOURCES})
  target_include_directories(zo_core_other PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(zo_core_other PUBLIC
    ZO_FIXED_SCALE_DISPLAY=${ZO_OTHER_VARIANT} ZO_VERSION="${PROJECT_VERSION}")
  # Its own copy of the game's files too: the recording's display variant is the runner's.
  get_target_property(ZO_CORE_LINKS zo_core LINK_LIBRARIES)
  list(REMOVE_ITEM ZO_CORE_LINKS zo_game_files)
  target_link_libraries(zo_core_other PUBLIC ${ZO_CORE_LINKS})
  add_executable(${ZO_OTHER_RUNNER} src/shell/main_sim.cpp)
  target_link_libraries(${ZO_OTHER_RUNNER} PRIVATE zo_core_other)
  add_dependencies(zenthopulas-scores ${ZO_OTHER_RUNNER})
endif()
add_dependencies(zenthopulas-scores zenthopulas-sim)

if(ZO_BUILD_TESTS)
  # The server's tests: a real server process, a real PostgreSQL (Debian's
  # postgresql-15), each test with both databases. Two ctest entries, one a
  # database, so that they run side by side.
  find_package(GTest REQUIRED)
  add_executable(zo_server_tests
    tests/server/server_api_test.cpp
    tests/server/server_backup_test.cpp
    tests/server/server_faults_test.cpp
    tests/server/server_games_test.cpp
    tests/server/server_plan_test.cpp
    tests/server/server_harness.cpp
    tests/server/server_http_test.cpp
    tests/server/http_units_test.cpp
    tests/server/server_scale_test.cpp
    tests/server/server_queue_test.cpp
    tests/server/server_units_test.cpp
    tests/server/sandbox_host_test.cpp)
  target_link_libraries(zo_server_tests PRIVATE zo_server GTest::gtest GTest::gtest_main)
  # A hostile runner, for the sandbox's tests.
  add_executable(zo_sandbox_probe tests/server/sandbox_probe.cpp)
  target_link_libraries(zo_sandbox_probe PRIVATE Threads::Threads)
  target_include_directories(zo_server_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(zo_server_tests PRIVATE
    ZO_SCORES_PATH="$<TARGET_FILE:zenthopulas-scores>"
    ZO_SIM_PATH="$<TARGET_FILE:zenthopulas-sim>"
    ZO_SANDBOX_PROBE_PATH="$<TARGET_FILE:zo_sandbox_probe>"
    ZO_OTHER_SIM_PATH="$<IF:$<BOOL:${ZO_SERVER_BOTH_VARIANTS}>,$<TARGET_FILE_DIR:zenthopulas-sim>/${ZO_OTHER_RUNNER},none>"
    ZO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(zo_server_tests zenthopulas-scores zenthopulas-sim zo_sandbox_probe)
  add_test(NAME server_sqlite COMMAND zo_server_tests --gtest_filter=*/sqlite:ServerUnits.*:HttpUnits.*:ServerHttp.*)
  add_test(NAME server_postgresql COMMAND zo_server_tests --gtest_filter=*/postgresql)
  set_tests_properties(server_sqlite server_postgresql PROPERTIES TIMEOUT 900)
  # A real nginx on loopback in front of the server, with the shipped example.
  add_test(NAME server_nginx COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/server/nginx_test.py ${CMAKE_BINARY_DIR})
  set_tests_properties(server_nginx PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()
