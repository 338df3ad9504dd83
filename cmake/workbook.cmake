# workbook-dump: the reader's view of a workbook's first sheet as JSON, for developers and
# supporters. Built with the project into the build directory; not part of the delivered program.
add_executable(workbook-dump ${CMAKE_SOURCE_DIR}/tools/workbook-dump.cpp)
target_link_libraries(workbook-dump PRIVATE tessaly_workbook)
set_target_properties(workbook-dump PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# Writes the starting inputs of the workbook fuzz targets; run by hand, its results are committed.
add_executable(make-fuzz-inputs ${CMAKE_SOURCE_DIR}/tools/make-fuzz-inputs/main.cpp)
target_link_libraries(make-fuzz-inputs PRIVATE PkgConfig::LIBZIP)
target_include_directories(make-fuzz-inputs PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(make-fuzz-inputs PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# The workbook tests run workbook-dump; building them builds it. The tests are defined after
# this file is read, so the dependency is added once the whole tree is known.
function(tessaly_workbook_test_needs_dump)
  if(TARGET test_workbook)
    add_dependencies(test_workbook workbook-dump)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tessaly_workbook_test_needs_dump)
