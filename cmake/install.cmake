# `cmake --install`: the game, its manual page and the shipped tune, laid out as terminal games
# are (bin/, share/man/man6/, share/kavrin/). The game looks for that tune where it was
# installed when the current directory has none, so the place is built into it and named in
# the manual page.
include(GNUInstallDirs)

# KAVRIN_DATA_DIR may name another place for the game to look: the Makefile's build tree looks
# in the checkout's data/, so that installing elsewhere never changes that game.
if(TARGET kavrin)
  if(NOT DEFINED KAVRIN_DATA_DIR)
    set(KAVRIN_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/kavrin)
  endif()
  target_compile_definitions(kavrin PRIVATE KAVRIN_DATA_DIR="${KAVRIN_DATA_DIR}")
  configure_file(${PROJECT_SOURCE_DIR}/docs/kavrin.6.in ${PROJECT_BINARY_DIR}/kavrin.6 @ONLY)

  install(TARGETS kavrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_BINARY_DIR}/kavrin.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${PROJECT_SOURCE_DIR}/data/tiletune.dmz DESTINATION ${CMAKE_INSTALL_DATADIR}/kavrin)
endif()
