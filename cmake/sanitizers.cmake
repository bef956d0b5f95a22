# ZENTHOR_SANITIZE applies to everything compiled in this tree, tests included.
if(ZENTHOR_SANITIZE)
  list(JOIN ZENTHOR_SANITIZE "," sanitize_list)
  add_compile_options(-fsanitize=${sanitize_list} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${sanitize_list})
  # A sanitizer report needs functions, files and lines, which line tables give; full debug
  # information makes every instrumented object and link several times heavier.
  add_compile_options($<$<CONFIG:Debug>:-g1>)
endif()
