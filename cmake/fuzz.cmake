# libFuzzer targets: every fuzz/targets/<name>.cpp becomes fuzz_<name>, linked with the library
# it exercises. Only fuzz/run.sh turns this on, in its own clang build; the ordinary build never
# needs clang.
option(TESSALY_FUZZ "Build the libFuzzer targets of fuzz/targets (clang only)" OFF)
if(TESSALY_FUZZ)
  file(GLOB TESSALY_FUZZ_TARGETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/targets/*.cpp)
  foreach(source ${TESSALY_FUZZ_TARGETS})
    get_filename_component(name ${source} NAME_WE)
    add_executable(fuzz_${name} ${source})
    if(name STREQUAL "pictures")
      target_link_libraries(fuzz_${name} PRIVATE tessaly_pictures)
    else()
      target_link_libraries(fuzz_${name} PRIVATE tessaly_workbook)
    endif()
    if(name STREQUAL "inflate")
      # The plain inflater that the reader's own is checked against.
      find_package(ZLIB REQUIRED)
      target_link_libraries(fuzz_${name} PRIVATE ZLIB::ZLIB)
    endif()
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  endforeach()
endif()
