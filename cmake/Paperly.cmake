# paperly_tests(<name> [QT] [LIBS <lib>...] [SOURCES <extra>...])
# One GoogleTest program from Tests/*.cpp beside the calling CMakeLists,
# each test registered with CTest on its own. With QT the program tests
# windows: it runs under the shared Qt test main (offscreen unless
# QT_QPA_PLATFORM is set) with the Qt headers precompiled, and may write
# screenshots to TEST_OUTPUT_DIR.
function(paperly_tests name)
  cmake_parse_arguments(ARG "QT" "" "LIBS;SOURCES" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Tests/*.cpp)
  if(NOT test_sources)
    return()
  endif()
  add_executable(${name} ${test_sources} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Test code is most of what CI compiles: build it quickly, without
  # optimisation or debug information, over one precompiled GoogleTest.
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-O0 -g0>)
  target_compile_definitions(${name} PRIVATE
    TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/Tests/Data"
    PROGRAM_DIR="${CMAKE_BINARY_DIR}/bin")
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} WndTestMain Qt6::Test GTest::gtest GTest::gmock)
    target_precompile_headers(${name} PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h$<ANGLE-R>>
      $<$<COMPILE_LANGUAGE:CXX>:<QtWidgets/QtWidgets$<ANGLE-R>>
      $<$<COMPILE_LANGUAGE:CXX>:<QtTest/QtTest$<ANGLE-R>>)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/screenshots/${name})
    target_compile_definitions(${name} PRIVATE TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/screenshots/${name}")
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_precompile_headers(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h$<ANGLE-R>>)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
