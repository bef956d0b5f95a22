# The Windows cross-build's dependencies, all from Debian: the header-only libraries from the
# Linux headers in /usr/include, GoogleTest from the sources in /usr/src/googletest (package
# googletest) built here; libcurl cross-built from Debian's source package by
# scripts/setup.sh --windows, static, on the system's TLS (Schannel). Digests, signatures and TLS
# come from the system (CNG, Schannel), not from OpenSSL.
find_package(Threads REQUIRED)

set(ZENTHOR_WINDOWS_CURL_PREFIX ${PROJECT_SOURCE_DIR}/build/deps/windows/curl
    CACHE PATH "The static libcurl for Windows that scripts/setup.sh --windows builds")
if(NOT EXISTS ${ZENTHOR_WINDOWS_CURL_PREFIX}/lib/libcurl.a)
  message(FATAL_ERROR "${ZENTHOR_WINDOWS_CURL_PREFIX}/lib/libcurl.a is missing: run "
                      "scripts/setup.sh --windows")
endif()
add_library(CURL::libcurl STATIC IMPORTED)
set_target_properties(CURL::libcurl PROPERTIES
  IMPORTED_LOCATION ${ZENTHOR_WINDOWS_CURL_PREFIX}/lib/libcurl.a
  INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
  # What Schannel, the sockets and the system's certificate store need.
  INTERFACE_LINK_LIBRARIES "ws2_32;crypt32;secur32;bcrypt;advapi32")
target_include_directories(CURL::libcurl SYSTEM INTERFACE ${ZENTHOR_WINDOWS_CURL_PREFIX}/include)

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

  # The test servers' cpp-httplib, as the one header Debian's source package holds (its binary
  # package is a Linux library); plain HTTP on Winsock. HTTPS test servers get their TLS on the
  # Linux side (tests/support/tls_front.hpp).
  set(httplib_include ${PROJECT_SOURCE_DIR}/build/deps/windows/cpp-httplib/include)
  if(NOT EXISTS ${httplib_include}/httplib.h)
    message(FATAL_ERROR "${httplib_include}/httplib.h is missing: run scripts/setup.sh --windows")
  endif()
  add_library(zenthor_httplib INTERFACE)
  target_include_directories(zenthor_httplib SYSTEM INTERFACE ${httplib_include})
  target_compile_definitions(zenthor_httplib INTERFACE _WIN32_WINNT=0x0A00)
  target_link_libraries(zenthor_httplib INTERFACE ws2_32 Threads::Threads)
endif()
