# The template database data/mb.mdb in the run directory, made from data/schema.sql.
#
# The file holds the user's templates once the program has run, so it is made only when it is
# missing: the build step's only output is the file itself (ninja and make rerun it only when the
# file is gone), and the step checks again before it writes, because a changed command line
# also reruns it. The new database is built under a temporary name and moved into place without
# replacing anything, so an interrupted build never leaves a half-made file behind.
#
# This file is included by the top-level CMakeLists.txt and also run as the step's script
# (cmake -P), which is the branch just below.

if(CMAKE_SCRIPT_MODE_FILE)
  if(EXISTS "${TEMPLATE_DATABASE}")
    return()
  endif()
  get_filename_component(folder "${TEMPLATE_DATABASE}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  set(partial "${TEMPLATE_DATABASE}.new")
  file(REMOVE "${partial}")
  execute_process(COMMAND "${SQLITE3_PROGRAM}" -bail "${partial}"
                  INPUT_FILE "${TEMPLATE_SCHEMA}" RESULT_VARIABLE status ERROR_VARIABLE problem)
  if(NOT status EQUAL 0)
    file(REMOVE "${partial}")
    message(FATAL_ERROR "Could not make the template database from ${TEMPLATE_SCHEMA}: ${problem}")
  endif()
  file(RENAME "${partial}" "${TEMPLATE_DATABASE}" NO_REPLACE RESULT moved)
  file(REMOVE "${partial}")  # left over only when another build made the file meanwhile
  return()
endif()

find_program(SQLITE3_PROGRAM sqlite3 REQUIRED)
set(TESSALY_TEMPLATE_DATABASE ${TESSALY_RUN_DIR}/data/mb.mdb)
add_custom_command(
  OUTPUT ${TESSALY_TEMPLATE_DATABASE}
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE_DATABASE=${TESSALY_TEMPLATE_DATABASE}
          -DTEMPLATE_SCHEMA=${CMAKE_SOURCE_DIR}/data/schema.sql -DSQLITE3_PROGRAM=${SQLITE3_PROGRAM}
          -P ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Making the template database run/data/mb.mdb"
  VERBATIM)
add_custom_target(template_database ALL DEPENDS ${TESSALY_TEMPLATE_DATABASE})
add_dependencies(tessaly template_database)

# The template tests also check the delivered file, so building them delivers it. The test
# targets are made after this file is read, hence the deferred call.
function(tessaly_templates_tests_need_database)
  if(TARGET test_templates)
    add_dependencies(test_templates template_database)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tessaly_templates_tests_need_database)
