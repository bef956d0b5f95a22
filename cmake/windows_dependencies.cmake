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
endif()

# cpp-httplib for zenthor-serve and the test servers, as the one header Debian's source package
# holds (its binary package is a Linux library); plain HTTP on Winsock. HTTPS test servers get
# their TLS on the Linux side (tests/support/tls_front.hpp).
set(httplib_include ${PROJECT_SOURCE_DIR}/build/deps/windows/cpp-httplib/include)
if(NOT EXISTS ${httplib_include}/httplib.h)
  message(FATAL_ERROR "${httplib_include}/httplib.h is missing: run scripts/setup.sh --windows")
endif()
add_library(zenthor_httplib INTERFACE)
target_include_directories(zenthor_httplib SYSTEM INTERFACE ${httplib_include})
target_compile_definitions(zenthor_httplib INTERFACE _WIN32_WINNT=0x0A00)
target_link_libraries(zenthor_httplib INTERFACE ws2_32 Threads::Threads)

# simdjson, the fast JSON reader, as the one source and header Debian's source package holds
# (its binary package is a Linux library), compiled here as Debian compiles it: with its run-time
# choice between the processor's instruction sets.
set(ZENTHOR_WINDOWS_SIMDJSON_DIR ${PROJECT_SOURCE_DIR}/build/deps/windows/simdjson
    CACHE PATH "simdjson's single source for Windows that scripts/setup.sh --windows unpacks")
if(NOT EXISTS ${ZENTHOR_WINDOWS_SIMDJSON_DIR}/src/simdjson.cpp)
  message(FATAL_ERROR "${ZENTHOR_WINDOWS_SIMDJSON_DIR}/src/simdjson.cpp is missing: run "
                      "scripts/setup.sh --windows")
endif()
add_library(zenthor_simdjson STATIC ${ZENTHOR_WINDOWS_SIMDJSON_DIR}/src/simdjson.cpp)
target_include_directories(zenthor_simdjson SYSTEM PUBLIC ${ZENTHOR_WINDOWS_SIMDJSON_DIR}/include)
set_target_properties(zenthor_simdjson PROPERTIES UNITY_BUILD OFF)
add_library(simdjson::simdjson ALIAS zenthor_simdjson)

# The window. The launcher's window on Windows is the same GLFW window as on Linux (GLFW and
# ImGui built from Debian's source packages by scripts/setup.sh --windows), so that
# app/entry/glfw_window.cpp and every screen serve both systems unchanged. The targets carry the
# names the Linux build takes from pkg-config and find_package: glfw, PkgConfig::IMGUI (with the
# GLFW and OpenGL 3 back ends in it, as Debian's libimgui has them), PkgConfig::STB, OpenGL::GL.
if(ZENTHOR_BUILD_GUI)
  find_package(OpenGL REQUIRED)

  set(ZENTHOR_WINDOWS_GLFW_PREFIX ${PROJECT_SOURCE_DIR}/build/deps/windows/glfw
      CACHE PATH "The static GLFW for Windows that scripts/setup.sh --windows builds")
  set(ZENTHOR_WINDOWS_IMGUI_DIR ${PROJECT_SOURCE_DIR}/build/deps/windows/imgui
      CACHE PATH "ImGui's sources for Windows that scripts/setup.sh --windows unpacks")
  foreach(needed IN ITEMS ${ZENTHOR_WINDOWS_GLFW_PREFIX}/lib/libglfw3.a
                          ${ZENTHOR_WINDOWS_IMGUI_DIR}/include/imgui.h)
    if(NOT EXISTS ${needed})
      message(FATAL_ERROR "${needed} is missing: run scripts/setup.sh --windows")
    endif()
  endforeach()
  add_library(glfw STATIC IMPORTED)
  set_target_properties(glfw PROPERTIES
    IMPORTED_LOCATION ${ZENTHOR_WINDOWS_GLFW_PREFIX}/lib/libglfw3.a
    INTERFACE_LINK_LIBRARIES "gdi32;user32;shell32")
  target_include_directories(glfw SYSTEM INTERFACE ${ZENTHOR_WINDOWS_GLFW_PREFIX}/include)

  # stb: Debian's headers (libstb-dev) are the whole library; one file of ours compiles the parts
  # the launcher and ImGui use, as Debian's libstb does on Linux.
  if(NOT IS_DIRECTORY /usr/include/stb)
    message(FATAL_ERROR "/usr/include/stb is missing: run scripts/setup.sh")
  endif()
  file(CREATE_LINK /usr/include/stb ${debian_headers}/stb SYMBOLIC)
  add_library(zenthor_stb STATIC ${PROJECT_SOURCE_DIR}/cmake/windows/stb_implementation.c)
  target_include_directories(zenthor_stb SYSTEM PUBLIC ${debian_headers}/stb)
  add_library(PkgConfig::STB ALIAS zenthor_stb)

  # ImGui built the way Debian builds its libimgui: stb's rectangle packer and TrueType
  # rasteriser come from stb itself instead of ImGui's bundled copies.
  set(IMGUI_BACKENDS_DIR ${ZENTHOR_WINDOWS_IMGUI_DIR}/include/backends)
  file(GLOB imgui_sources CONFIGURE_DEPENDS ${ZENTHOR_WINDOWS_IMGUI_DIR}/src/*.cpp)
  add_library(zenthor_imgui STATIC ${imgui_sources})
  target_include_directories(zenthor_imgui SYSTEM PUBLIC ${ZENTHOR_WINDOWS_IMGUI_DIR}/include
                                              PRIVATE ${IMGUI_BACKENDS_DIR} ${debian_headers})
  target_compile_definitions(zenthor_imgui PRIVATE
    IMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION IMGUI_STB_RECT_PACK_FILENAME=<stb/stb_rect_pack.h>
    IMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION IMGUI_STB_TRUETYPE_FILENAME=<stb/stb_truetype.h>)
  target_link_libraries(zenthor_imgui PUBLIC zenthor_stb glfw OpenGL::GL imm32)
  set_target_properties(zenthor_imgui PROPERTIES UNITY_BUILD OFF)
  add_library(PkgConfig::IMGUI ALIAS zenthor_imgui)
endif()
