# Writes ZO_OUT/sw.js, the service worker for exactly the build in ZO_OUT,
# from web/sw.js.in: the list of the page's files with the SHA-256 of each,
# and a build name made from those sums, so that any changed file makes a
# new build and nothing else does. Included by web_page.cmake; run on its
# own (cmake -DZO_SOURCE_DIR=... -DZO_OUT=... -P) by the browser tests to
# make a build that differs from another.
include(${CMAKE_CURRENT_LIST_DIR}/web_page_files.cmake)
set(sums "")
set(build_text "")
foreach(name ${page_files} ${icons} ${built_files})
  file(SHA256 ${ZO_OUT}/${name} sum)
  string(APPEND sums "\n  \"${name}\": \"${sum}\",")
  string(APPEND build_text "${name} ${sum}\n")
endforeach()
string(REGEX REPLACE ",$" "\n}" ZO_FILES "{${sums}")
string(SHA256 build_sum "${build_text}")
string(SUBSTRING ${build_sum} 0 16 ZO_BUILD)
configure_file(${ZO_SOURCE_DIR}/web/sw.js.in ${ZO_OUT}/sw.js @ONLY)
