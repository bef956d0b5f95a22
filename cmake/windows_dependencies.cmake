# The Windows cross-build's dependencies, all from Debian: the header-only libraries from the
# Linux headers in /usr/include, GoogleTest from the sources in /usr/src/googletest (package
# googletest) built here. HTTP and TLS come from the system (WinHTTP, CNG), not from libraries.
find_package(Threads REQUIRED)

# /usr/include itself must not be on the MinGW include path (glibc's headers would shadow the
# Windows ones), so each library's folder is linked into a folder of its own.
set(debian_headers ${CMAKE_BINARY_DIR}/debian-headers)
file(MAKE_DIRECTORY ${debian_headers})
foreach(folder IN ITEMS nlohmann fmt CLI)
  if(NOT IS_DIRECTORY /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: run scripts/setup.sh")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${debian_headers}/${folder} SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${debian_headers})
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${debian_headers})
# Debian ships fmt as a Linux library; its header-only form is the same code, and the one the
# shipped programs use on Linux too.
add_library(fmt::fmt-header-only INTERFACE IMPORTED)
target_include_directories(fmt::fmt-header-only SYSTEM INTERFACE ${debian_headers})
target_compile_definitions(fmt::fmt-header-only INTERFACE FMT_HEADER_ONLY)
add_library(zenthor_fmt INTERFACE)
target_link_libraries(zenthor_fmt INTERFACE fmt::fmt-header-only)

if(ZENTHOR_BUILD_TESTS)
  set(googletest_sources /usr/src/googletest)
  if(NOT EXISTS ${googletest_sources}/CMakeLists.txt)
    message(FATAL_ERROR "${googletest_sources} is missing: run scripts/setup.sh --windows")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${googletest_sources} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # GoogleTest's own build names its targets GTest::gtest, GTest::gmock, GTest::gtest_main.
endif()
