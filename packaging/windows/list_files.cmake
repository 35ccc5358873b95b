# Writes the NSIS lines that install the page files of DIST into $INSTDIR\dist (INSTALL_LIST) and
# the lines that remove exactly those files and folders again (UNINSTALL_LIST). The page build
# names its files by content hash, so the list is taken afresh on every installer build.
get_filename_component(DIST "${DIST}" ABSOLUTE)
if(NOT EXISTS "${DIST}/index.html")
  message(FATAL_ERROR "${DIST} has no index.html: build the page first (npm run build in ui/)")
endif()

# A path as NSIS text: NSIS expands $ in every string, File takes * and ? as wildcards, and a quote
# or a control character could end the string early.
function(nsis_text relative separator out)
  if(relative MATCHES "[\"'`*?\r\n\t]")
    message(FATAL_ERROR "page file name not fit for the installer script: ${relative}")
  endif()
  string(REPLACE "$" "$$" relative "${relative}")
  string(REPLACE "/" "${separator}" relative "${relative}")
  set(${out} "${relative}" PARENT_SCOPE)
endfunction()

function(installed_folder folder out)
  nsis_text("${folder}" "\\" folder)
  if(folder STREQUAL "")
    set(${out} "$INSTDIR\\dist" PARENT_SCOPE)
  else()
    set(${out} "$INSTDIR\\dist\\${folder}" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${DIST}" "${DIST}/*")
file(GLOB_RECURSE folders LIST_DIRECTORIES true RELATIVE "${DIST}" "${DIST}/*")
if(files)
  list(REMOVE_ITEM folders ${files})
endif()
list(SORT files)
list(SORT folders)

set(install "")
set(uninstall "")
foreach(folder "" ${folders})
  installed_folder("${folder}" target)
  string(APPEND install "SetOutPath \"${target}\"\n")
  foreach(file IN LISTS files)
    get_filename_component(parent "${file}" DIRECTORY)
    if(parent STREQUAL folder)
      get_filename_component(name "${file}" NAME)
      nsis_text("${DIST}/${file}" "/" source)
      nsis_text("${name}" "\\" name)
      string(APPEND install "File \"${source}\"\n")
      string(APPEND uninstall "Delete \"${target}\\${name}\"\n")
    endif()
  endforeach()
endforeach()

# Deepest folders first: RMDir removes a folder only once it is empty, so anything that was put
# there afterwards stays, and so does its folder.
list(REVERSE folders)
foreach(folder ${folders} "")
  installed_folder("${folder}" target)
  string(APPEND uninstall "RMDir \"${target}\"\n")
endforeach()

file(WRITE "${INSTALL_LIST}" "${install}")
file(WRITE "${UNINSTALL_LIST}" "${uninstall}")
