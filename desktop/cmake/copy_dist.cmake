# Replaces DESTINATION with a copy of SOURCE, the built page files. Without them the executable
# still builds; its window then answers 404 until the page is built.
file(REMOVE_RECURSE "${DESTINATION}")
if(EXISTS "${SOURCE}/index.html")
  file(COPY "${SOURCE}/" DESTINATION "${DESTINATION}")
else()
  message(WARNING "${SOURCE} has no index.html: build the page first (npm run build in ui/)")
endif()
