# orvane_page_copy(<target> SOURCE <folder> DESTINATION <folder> [ALL])
# A target that brings the copy of the page files in DESTINATION up to date with SOURCE. It runs
# on every build, and copies only what differs: a rebuilt page, or a copy edited or removed by
# hand, never outlives the next build.
function(orvane_page_copy target)
  cmake_parse_arguments(PARSE_ARGV 1 copy "ALL" "SOURCE;DESTINATION" "")
  if(copy_ALL)
    set(all ALL)
  endif()
  add_custom_target(${target} ${all}
    COMMAND "${CMAKE_COMMAND}" -DSOURCE=${copy_SOURCE} -DDESTINATION=${copy_DESTINATION}
            -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/copy_dist.cmake"
    COMMENT "Bringing the page files in ${copy_DESTINATION} up to date"
    VERBATIM)
endfunction()
