# Reliability of the Linux window: bad input, misbehaving encoders and long
# use, through the real window with the real encoder and a stand-in one.
add_executable(reliability_encoder ${CMAKE_CURRENT_LIST_DIR}/reliability_encoder.cpp)
set_target_properties(reliability_encoder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORELDA_TEST_BIN})
# It stands in for the encoder, which is no program of ours: built plain in
# the sanitizer build too, where the leak check at its exit would hold back
# its end by seconds (a zombie the tests then find).
set_target_properties(reliability_encoder PROPERTIES COMPILE_OPTIONS "" LINK_OPTIONS "")

add_executable(reliability_test
  ${CMAKE_CURRENT_LIST_DIR}/reliability_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reliability_paths_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reliability_inputs_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reliability_encoders_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reliability_long_test.cpp)
target_include_directories(reliability_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(reliability_test PRIVATE vorelda_platform GTest::gtest)
target_compile_definitions(reliability_test PRIVATE
  RELIABILITY_STAND_IN="$<TARGET_FILE:reliability_encoder>"
  RELIABILITY_VIDEO_DIR="${CMAKE_BINARY_DIR}/fixtures"
  RELIABILITY_DAMAGED_DIR="${PROJECT_SOURCE_DIR}/tests/media/damaged")
add_dependencies(reliability_test reliability_encoder)
if(TARGET vorelda_encoder)
  target_compile_definitions(reliability_test PRIVATE RELIABILITY_OWN_ENCODER="${CMAKE_BINARY_DIR}/mencoder")
  add_dependencies(reliability_test vorelda_encoder)
endif()
set_target_properties(reliability_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORELDA_TEST_BIN})
gtest_discover_tests(reliability_test TEST_PREFIX "linux.reliability." DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
