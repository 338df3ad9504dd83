# workbook-dump: the reader's view of a workbook's first sheet as JSON, for developers and
# supporters. Built with the project into the build directory; not part of the delivered program.
add_executable(workbook-dump ${CMAKE_SOURCE_DIR}/tools/workbook-dump.cpp)
target_link_libraries(workbook-dump PRIVATE tessaly_core)
set_target_properties(workbook-dump PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# Writes the seed inputs of the workbook fuzz targets; run by hand, its results are committed.
add_executable(make-fuzz-seeds ${CMAKE_SOURCE_DIR}/tools/make-fuzz-seeds/main.cpp)
target_link_libraries(make-fuzz-seeds PRIVATE PkgConfig::LIBZIP)
target_include_directories(make-fuzz-seeds PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(make-fuzz-seeds PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
