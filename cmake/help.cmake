# The user manual: HTML sources in resources/help compiled with chmcmd into the run directory as
# "Tessaly说明书.chm". chmcmd reports many faults only on its output and may still exit 0 (it
# does so even for a missing project file), so the compile step checks the result itself.
find_program(TESSALY_CHMCMD chmcmd REQUIRED)

set(TESSALY_HELP_SOURCE_DIR ${CMAKE_SOURCE_DIR}/resources/help)
set(TESSALY_HELP_FILE "${TESSALY_RUN_DIR}/Tessaly说明书.chm")
file(GLOB_RECURSE TESSALY_HELP_SOURCES CONFIGURE_DEPENDS
  ${TESSALY_HELP_SOURCE_DIR}/*.hhp ${TESSALY_HELP_SOURCE_DIR}/*.hhc ${TESSALY_HELP_SOURCE_DIR}/*.hhk
  ${TESSALY_HELP_SOURCE_DIR}/*.html ${TESSALY_HELP_SOURCE_DIR}/*.css ${TESSALY_HELP_SOURCE_DIR}/*.png)

add_custom_command(
  OUTPUT ${TESSALY_HELP_FILE}
  COMMAND ${CMAKE_COMMAND}
    -DCHMCMD=${TESSALY_CHMCMD}
    -DSOURCE_DIR=${TESSALY_HELP_SOURCE_DIR}
    -DPROJECT_FILE=tessaly-help.hhp
    -DWORK_DIR=${CMAKE_BINARY_DIR}/help
    -DOUTPUT=${TESSALY_HELP_FILE}
    -P ${CMAKE_SOURCE_DIR}/cmake/help/CompileHelp.cmake
  DEPENDS ${TESSALY_HELP_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/help/CompileHelp.cmake
  COMMENT "Compiling the user manual"
  VERBATIM)
add_custom_target(help_file ALL DEPENDS ${TESSALY_HELP_FILE})

# The program is delivered with its manual. The shell tests open the manual and install the
# program, so building them builds both.
add_dependencies(tessaly help_file)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _tessaly_shell_test_needs)
function(_tessaly_shell_test_needs)
  if(TARGET test_shell)
    add_dependencies(test_shell help_file tessaly)
  endif()
endfunction()

# The screenshots in the manual are made by tools/make-help-screenshots.sh with this program,
# which drives the real windows; it is built with everything else so that it keeps compiling.
add_executable(make_help_screenshots tools/make-help-screenshots/main.cpp)
target_link_libraries(make_help_screenshots PRIVATE tessaly_app Qt6::Test)
set_target_properties(make_help_screenshots PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
