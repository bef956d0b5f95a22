# Writes the help2man include file of zenthor(1): the hand-written sections (exit status, files)
# followed by a COMMANDS section holding what `zenthor COMMAND --help` prints for each command
# that `zenthor --help` lists, so the page never keeps a second copy of the program's text.
#   cmake -DZENTHOR=<program> -DSECTIONS=<configured .h2m> -DOUTPUT=<file> -P command_help.cmake

foreach(variable ZENTHOR SECTIONS OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "command_help.cmake: ${variable} is not set")
  endif()
endforeach()

function(program_help out)
  execute_process(COMMAND ${ZENTHOR} ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "`zenthor ${ARGN} --help` failed (${status})")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Roff reads a backslash as an escape and a line starting with a dot or quote as a request.
function(as_roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

program_help(overview)
string(REGEX MATCH "[Ss][Uu][Bb][Cc][Oo][Mm][Mm][Aa][Nn][Dd][Ss]:\n(  [^\n]*\n)+" listing
             "${overview}")
string(REGEX MATCHALL "\n  ([a-z][a-z-]*)" names "${listing}")
if(NOT names)
  message(FATAL_ERROR "`zenthor --help` lists no commands")
endif()

file(READ ${SECTIONS} page)
string(APPEND page "\n[COMMANDS]\n")
foreach(entry IN LISTS names)
  string(STRIP "${entry}" name)
  program_help(help ${name})
  as_roff(help "${help}")
  string(APPEND page ".SS \"zenthor ${name}\"\n.nf\n${help}.fi\n")
endforeach()

# Through a temporary, so an interrupted build leaves no half-written page behind.
file(WRITE ${OUTPUT}.tmp "${page}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
