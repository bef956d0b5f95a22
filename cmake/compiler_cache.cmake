# Compiles through ccache when it is installed (scripts/setup.sh installs it), so that a build in
# a fresh clone reuses what any earlier build on this machine compiled. The cache lives where
# ccache keeps it by default, outside every clone ($XDG_CACHE_HOME/ccache, else ~/.cache/ccache,
# unless CCACHE_DIR says otherwise). Paths below the source folder are hashed relative to the
# build folder and the build folder itself is left out of the hash, so that two clones at
# different places share their entries.
option(ZENTHOR_COMPILER_CACHE "Compile through ccache when it is installed" ON)
if(ZENTHOR_COMPILER_CACHE)
  find_program(ZENTHOR_CCACHE ccache)
  find_program(ZENTHOR_ENV env)
  if(ZENTHOR_CCACHE AND ZENTHOR_ENV)
    set(launcher ${ZENTHOR_ENV} CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=true
                 ${ZENTHOR_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  endif()
endif()
