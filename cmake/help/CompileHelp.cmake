# Compiles the help project: cmake -DCHMCMD=... -DSOURCE_DIR=... -DPROJECT_FILE=... -DWORK_DIR=...
#   -DOUTPUT=... -P CompileHelp.cmake
# The sources are compiled in a copy so that nothing is written into the source tree. The output
# is replaced only by a good compile; any fault removes it and fails the build.
foreach(var CHMCMD SOURCE_DIR PROJECT_FILE WORK_DIR OUTPUT)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "CompileHelp: ${var} is not set")
  endif()
endforeach()

file(REMOVE "${OUTPUT}")
if(NOT EXISTS "${SOURCE_DIR}/${PROJECT_FILE}")
  message(FATAL_ERROR "CompileHelp: no help project ${SOURCE_DIR}/${PROJECT_FILE}")
endif()

# The compiled name is taken from the project file.
file(STRINGS "${SOURCE_DIR}/${PROJECT_FILE}" compiled_line REGEX "^Compiled file=")
string(REGEX REPLACE "^Compiled file=" "" compiled_name "${compiled_line}")
string(STRIP "${compiled_name}" compiled_name)
if(compiled_name STREQUAL "")
  message(FATAL_ERROR "CompileHelp: ${PROJECT_FILE} names no compiled file")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(COPY "${SOURCE_DIR}/" DESTINATION "${WORK_DIR}")

execute_process(
  COMMAND "${CHMCMD}" --html-scan "${PROJECT_FILE}"
  WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
message("${output}")

set(compiled "${WORK_DIR}/${compiled_name}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "CompileHelp: chmcmd failed (${result})")
endif()
# Undefined anchors, unreadable sitemaps and the like are reported as "Error:" lines only.
if(output MATCHES "(^|\n)Error:")
  message(FATAL_ERROR "CompileHelp: chmcmd reported errors")
endif()
if(NOT EXISTS "${compiled}")
  message(FATAL_ERROR "CompileHelp: chmcmd wrote no ${compiled_name}")
endif()
file(SIZE "${compiled}" size)
if(size EQUAL 0)
  message(FATAL_ERROR "CompileHelp: ${compiled_name} is empty")
endif()

file(COPY_FILE "${compiled}" "${OUTPUT}")
