# The Debian package (ZENTHOR_PACKAGE_LINUX, made by scripts/package-linux.sh): the three programs
# in /usr/bin, the files of packaging/linux, and dependencies computed rather than written down:
# dpkg-shlibdeps for the libraries the programs link, and the packages holding the libraries they
# load at run time (ZENTHOR_RUNTIME_LIBRARIES, which dpkg-shlibdeps cannot see).

set(ZENTHOR_PACKAGE_MAINTAINER
    "VELMORA Zenthor maintainers <maintainers@users.noreply.c-seed-46fa554c.example>"
    CACHE STRING "The Debian package's maintainer")

add_subdirectory(${PROJECT_SOURCE_DIR}/packaging/linux ${CMAKE_BINARY_DIR}/packaging/linux)

# The Debian package that holds `soname`, as the dependency its shlibs file asks for
# (e.g. "libcurl4 (>= 7.16.2)"), else the package's bare name.
function(zenthor_debian_dependency out soname)
  find_library(library_${soname} NAMES ${soname} NO_CACHE)
  if(NOT library_${soname})
    message(FATAL_ERROR "Cannot find ${soname}, which the programs load at run time")
  endif()
  file(REAL_PATH ${library_${soname}} real)
  set(owner "")
  foreach(path IN ITEMS ${real} ${library_${soname}})
    execute_process(COMMAND dpkg-query -S ${path} OUTPUT_VARIABLE found RESULT_VARIABLE status
                    ERROR_QUIET)
    if(status EQUAL 0 AND found MATCHES "^([^:,]+(:[a-z0-9]+)?): ")
      set(owner ${CMAKE_MATCH_1})
      break()
    endif()
  endforeach()
  if(NOT owner)
    message(FATAL_ERROR "No Debian package holds ${real} (${soname})")
  endif()
  string(REGEX REPLACE ":.*$" "" package ${owner})
  set(dependency ${package})
  if(soname MATCHES "^(.+)\\.so\\.([0-9]+)$")
    set(shlibs_key "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ")
    execute_process(COMMAND dpkg-query --control-show ${owner} shlibs OUTPUT_VARIABLE shlibs
                    RESULT_VARIABLE status ERROR_QUIET)
    string(REPLACE "\n" ";" shlibs_lines "${shlibs}")
    foreach(line IN LISTS shlibs_lines)
      string(FIND "${line}" "${shlibs_key}" at)
      if(status EQUAL 0 AND at EQUAL 0)
        string(LENGTH "${shlibs_key}" skip)
        string(SUBSTRING "${line}" ${skip} -1 dependency)
        string(STRIP "${dependency}" dependency)
        break()
      endif()
    endforeach()
  endif()
  set(${out} ${dependency} PARENT_SCOPE)
endfunction()

set(runtime_dependencies)
foreach(soname IN LISTS ZENTHOR_RUNTIME_LIBRARIES)
  zenthor_debian_dependency(dependency ${soname})
  list(APPEND runtime_dependencies "${dependency}")
endforeach()
list(REMOVE_DUPLICATES runtime_dependencies)
list(JOIN runtime_dependencies ", " runtime_dependencies)
message(STATUS "Run-time library packages: ${runtime_dependencies}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zenthor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VELMORA Zenthor")
set(CPACK_PACKAGE_CONTACT ${ZENTHOR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "launcher of the VELMORA Zenthor Call of Duty 4 server")
set(CPACK_PACKAGE_DESCRIPTION
    "Keeps the VELMORA Zenthor server's mod files and maps in a Call of Duty 4
folder identical to the server's published file list (SHA-256 verified,
parallel and resumable downloads from mirrors, stray archives moved aside),
then starts the game connected to the server. The zenthor command does the
same check and sync without a window, and builds and serves a file list
for the server's hosts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/dist)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian keeps the games section for programs in /usr/games; this one belongs in /usr/bin.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZENTHOR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${runtime_dependencies}")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# The TLS library checks the file mirrors' certificates against the system's authorities.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wine")
include(CPack)
