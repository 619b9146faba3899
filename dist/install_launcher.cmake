# Run at install time (see CMakeLists.txt): makes the launcher and the executable's levels/ link,
# both pointing at the data by relative paths, so that the installed tree still plays when it is
# staged under DESTDIR or moved whole.
function(mirk_full_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
mirk_full_path(games_dir "${MIRK_INSTALL_GAMESDIR}")
mirk_full_path(exe_dir "${MIRK_INSTALL_GAMELIBDIR}")
mirk_full_path(data_dir "${MIRK_INSTALL_GAMEDATADIR}")

file(RELATIVE_PATH MIRK_EXE_FROM_LAUNCHER "${games_dir}" "${exe_dir}")
file(RELATIVE_PATH MIRK_DATA_FROM_LAUNCHER "${games_dir}" "${data_dir}")
configure_file("${MIRK_LAUNCHER_TEMPLATE}" "${MIRK_LAUNCHER_MADE}" @ONLY)
file(INSTALL DESTINATION "${games_dir}" TYPE PROGRAM FILES "${MIRK_LAUNCHER_MADE}")

file(RELATIVE_PATH levels_from_exe "${exe_dir}" "${data_dir}/levels")
file(CREATE_LINK "${levels_from_exe}" "$ENV{DESTDIR}${exe_dir}/levels" SYMBOLIC)
