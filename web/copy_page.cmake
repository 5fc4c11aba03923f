# Copies the page, the PC font with its copyright file and, when it exists, the shipped tune
# into the site folder.
file(GLOB page_files ${PAGE}/*)
file(COPY ${page_files} DESTINATION ${SITE})
file(COPY ${FONT} DESTINATION ${SITE}/font)
# Named so that a browser shows it as text.
configure_file(${FONT_COPYRIGHT} ${SITE}/font/copyright.txt COPYONLY)
if(EXISTS ${TUNE})
  file(COPY ${TUNE} DESTINATION ${SITE}/data)
else()
  file(REMOVE ${SITE}/data/tiletune.dmz)
endif()
