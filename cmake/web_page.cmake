# Run by the browser build at every build (cmake -P): puts the page's own
# files beside zenthopulas.js and zenthopulas.wasm, with the icons drawn from
# the game's art and the licence and source page, then writes the service
# worker for exactly this build (web_service_worker.cmake).
#   -DZO_SOURCE_DIR=... -DZO_OUT=... -DZO_ICON_DIR=... -DZO_VERSION=...

include(${CMAKE_CURRENT_LIST_DIR}/web_page_files.cmake)
foreach(name ${page_files})
  configure_file(${ZO_SOURCE_DIR}/web/${name} ${ZO_OUT}/${name} COPYONLY)
endforeach()
foreach(name ${icons})
  configure_file(${ZO_ICON_DIR}/${name} ${ZO_OUT}/${name} COPYONLY)
endforeach()

# The licence and source page, with the source as it is now.
file(READ ${ZO_SOURCE_DIR}/LICENSE ZO_LICENCE)
string(REPLACE "&" "&amp;" ZO_LICENCE "${ZO_LICENCE}")
string(REPLACE "<" "&lt;" ZO_LICENCE "${ZO_LICENCE}")
string(REPLACE ">" "&gt;" ZO_LICENCE "${ZO_LICENCE}")
configure_file(${ZO_SOURCE_DIR}/web/about.html.in ${ZO_OUT}/about.html @ONLY)
set(source_entries .ci CMakeLists.txt LICENSE README.md bench cmake data doc man src tests tools web)
set(source_files "")
foreach(entry ${source_entries})
  if(IS_DIRECTORY ${ZO_SOURCE_DIR}/${entry})
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${ZO_SOURCE_DIR} ${ZO_SOURCE_DIR}/${entry}/*)
    list(FILTER found EXCLUDE REGEX "(^|/)node_modules/")
    list(APPEND source_files ${found})
  elseif(EXISTS ${ZO_SOURCE_DIR}/${entry})
    list(APPEND source_files ${entry})
  endif()
endforeach()
list(SORT source_files)
string(REPLACE ";" "\n" source_list "${source_files}")
file(WRITE ${ZO_OUT}/source-files.txt "${source_list}\n")
set(archive zenthopulas-${ZO_VERSION}-src.tar.gz)
execute_process(
  COMMAND tar --create --gzip --file ${ZO_OUT}/${archive} --files-from ${ZO_OUT}/source-files.txt
          --transform s,^,zenthopulas-${ZO_VERSION}/, --mtime=@0 --owner=0 --group=0 --numeric-owner
  WORKING_DIRECTORY ${ZO_SOURCE_DIR}
  RESULT_VARIABLE tar_status)
if(NOT tar_status EQUAL 0)
  message(FATAL_ERROR "cannot make ${archive}")
endif()
file(REMOVE ${ZO_OUT}/source-files.txt)

include(${CMAKE_CURRENT_LIST_DIR}/web_service_worker.cmake)
