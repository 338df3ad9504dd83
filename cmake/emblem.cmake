# The emblem generator. Its pictures are committed in resources/ (about-emblem.png for the about
# window, install/tessaly-icon.png for the desktop entry); rerun it after changing the drawing:
#   cmake --build build --target make_emblem && build/tools/make_emblem resources
add_executable(make_emblem tools/make-emblem.cpp)
target_link_libraries(make_emblem PRIVATE Qt6::Gui)
target_compile_definitions(make_emblem PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)
set_target_properties(make_emblem PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
