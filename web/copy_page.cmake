# Copies the page and, when it exists, the shipped tune into the site folder.
file(GLOB page_files ${PAGE}/*)
file(COPY ${page_files} DESTINATION ${SITE})
if(EXISTS ${TUNE})
  file(COPY ${TUNE} DESTINATION ${SITE}/data)
else()
  file(REMOVE ${SITE}/data/tiletune.dmz)
endif()
