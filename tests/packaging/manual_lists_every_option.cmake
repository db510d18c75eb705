# Fails unless every option that PROGRAM --help names appears in the manual page PAGE.
#   cmake -DPROGRAM=... -DPAGE=... -P manual_lists_every_option.cmake
execute_process(COMMAND "${PROGRAM}" --help
                OUTPUT_VARIABLE help RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help ended with ${result}")
endif()
file(READ "${PAGE}" page)
# roff writes a hyphen as \- and may set an option in bold (\fB...\fR).
string(REPLACE "\\-" "-" page "${page}")
string(REGEX REPLACE "\\\\f[BIRP]" "" page "${page}")

string(REGEX MATCHALL "--[a-z][a-z0-9-]*" options "${help}")
list(REMOVE_DUPLICATES options)
list(LENGTH options count)
if(count EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help names no option")
endif()
set(missing)
foreach(option IN LISTS options)
  string(REGEX MATCH "${option}([^a-z0-9-]|$)" found "${page}")
  if(NOT found)
    list(APPEND missing "${option}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${PAGE} lacks ${missing}")
endif()
message(STATUS "${PAGE}: all ${count} options of --help")
