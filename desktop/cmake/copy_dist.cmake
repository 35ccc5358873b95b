# Makes DESTINATION a copy of SOURCE, the built page files: files that differ or are missing are
# copied, files the page no longer has are removed. Without the page the executable still builds;
# its window then answers 404 until the page is built.
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${SOURCE}/index.html")
  file(REMOVE_RECURSE "${DESTINATION}")
  message(WARNING "${SOURCE} has no index.html: build the page first (npm run build in ui/)")
  return()
endif()

file(GLOB_RECURSE page_files RELATIVE "${SOURCE}" "${SOURCE}/*")
file(GLOB_RECURSE copied_files RELATIVE "${DESTINATION}" "${DESTINATION}/*")
foreach(file IN LISTS copied_files)
  if(NOT file IN_LIST page_files)
    file(REMOVE "${DESTINATION}/${file}")
  endif()
endforeach()
foreach(file IN LISTS page_files)
  get_filename_component(folder "${DESTINATION}/${file}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${SOURCE}/${file}" "${DESTINATION}/${file}" ONLY_IF_DIFFERENT)
endforeach()
