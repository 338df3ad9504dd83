# Pictures: the generators of our own artwork, and the sample pictures in the run directory.

# The generators are built with everything else (so that they keep compiling) but run only by
# hand; their results are committed under resources/.
foreach(tool make-default-background make-sample-seal)
  add_executable(${tool} tools/${tool}/main.cpp)
  target_link_libraries(${tool} PRIVATE Qt6::Gui)
  target_compile_definitions(${tool} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)
  set_target_properties(${tool} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
endforeach()
target_link_libraries(make-default-background PRIVATE JPEG::JPEG)

# The folders the picture dialogs open first, each with one sample of ours.
set(TESSALY_SAMPLE_PICTURES
  "resources/default-background.jpg|证书样图/荣誉证书.jpg"
  "resources/seal/示例印章.png|电子印章/示例印章.png")
set(TESSALY_SAMPLE_OUTPUTS)
foreach(entry ${TESSALY_SAMPLE_PICTURES})
  string(REPLACE "|" ";" pair "${entry}")
  list(GET pair 0 source)
  list(GET pair 1 target)
  get_filename_component(folder ${TESSALY_RUN_DIR}/${target} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  add_custom_command(OUTPUT ${TESSALY_RUN_DIR}/${target}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/${source} ${TESSALY_RUN_DIR}/${target}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    COMMENT "Sample picture ${target}")
  list(APPEND TESSALY_SAMPLE_OUTPUTS ${TESSALY_RUN_DIR}/${target})
endforeach()
add_custom_target(tessaly_sample_pictures ALL DEPENDS ${TESSALY_SAMPLE_OUTPUTS})
# Every test and the program find them in place.
add_dependencies(tessaly_app tessaly_sample_pictures)
