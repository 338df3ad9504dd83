# workbook-dump: the reader's view of a workbook's first sheet as JSON, for developers and
# supporters. Built with the project into the build directory; not part of the delivered program.
add_executable(workbook-dump ${CMAKE_SOURCE_DIR}/tools/workbook-dump.cpp)
target_link_libraries(workbook-dump PRIVATE tessaly_core)
set_target_properties(workbook-dump PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
