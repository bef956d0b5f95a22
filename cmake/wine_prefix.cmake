# cmake -DSTEP=create|remove -DPREFIX=<folder> -DLOADER=<wine64> -P wine_prefix.cmake
# A throwaway Wine prefix for one test run: `create` makes it anew (the first start of Wine
# fills it), `remove` stops its wineserver and deletes it.
get_filename_component(wine_dir ${LOADER} DIRECTORY)
set(wine_env WINEDEBUG=-all WINEPREFIX=${PREFIX})
if(STEP STREQUAL "create")
  file(REMOVE_RECURSE ${PREFIX})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${LOADER} wineboot --init
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT EXISTS ${PREFIX}/drive_c)
    message(FATAL_ERROR "Wine could not create the prefix ${PREFIX} (${status})")
  endif()
elseif(STEP STREQUAL "remove")
  find_program(wineserver NAMES wineserver64 wineserver HINTS ${wine_dir} NO_DEFAULT_PATH)
  if(wineserver)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${wineserver} -k)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${wineserver} -w)
  endif()
  file(REMOVE_RECURSE ${PREFIX})
else()
  message(FATAL_ERROR "wine_prefix.cmake: STEP must be create or remove, not '${STEP}'")
endif()
