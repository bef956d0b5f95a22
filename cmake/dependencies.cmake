# Every dependency comes from a Debian package (scripts/setup.sh installs them).
# The Windows cross-build takes its own (cmake/windows_dependencies.cmake).
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows_dependencies.cmake)
  return()
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(simdjson 3 CONFIG REQUIRED)
find_package(fmt REQUIRED)
# The shipped programs carry fmt compiled in (header-only): with the C++ runtime linked in, a short
# `zenthor` command loads nothing but the C library. The sanitizer builds, which compile every
# file once more, take Debian's compiled library instead so that each file formats quicker.
add_library(zenthor_fmt INTERFACE)
if(ZENTHOR_SANITIZE)
  target_link_libraries(zenthor_fmt INTERFACE fmt::fmt)
else()
  target_link_libraries(zenthor_fmt INTERFACE fmt::fmt-header-only)
endif()
find_package(CLI11 CONFIG REQUIRED)

# The benchmarks reuse the tests' helpers (the headless frame runner, the test servers).
if(ZENTHOR_BUILD_TESTS OR ZENTHOR_BUILD_BENCH)
  find_package(GTest REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()

if(ZENTHOR_BUILD_GUI)
  find_package(OpenGL REQUIRED)
  find_package(glfw3 REQUIRED)
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
  pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
  # Debian's imgui ships its GLFW and OpenGL 3 back ends (built into libimgui) with their headers
  # one folder down.
  set(IMGUI_BACKENDS_DIR ${IMGUI_INCLUDEDIR}/backends)
  if(NOT EXISTS ${IMGUI_BACKENDS_DIR}/imgui_impl_glfw.h)
    message(FATAL_ERROR "ImGui's back-end headers are missing from ${IMGUI_BACKENDS_DIR}: "
                        "install the Debian package libimgui-dev (scripts/setup.sh installs it).")
  endif()
endif()
