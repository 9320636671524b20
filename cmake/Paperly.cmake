# paperly_shared_pch(<target> <pch target> <options> <libs> <header>...)
# Compiles <target> over one precompiled header shared by every target that
# names the same <pch target>: a precompiled Qt header is hundreds of
# megabytes, so one per library or test program would fill the build folder.
# The first caller defines the pch target with the compile options and
# libraries it is built with; its users must compile with the same options,
# and be of its kind (a program's code is compiled as position-independent
# executable code, a library's as shared code): the pch target of programs
# is a program itself, so <libs> must give it a main.
function(paperly_shared_pch target pch options libs)
  if(NOT TARGET ${pch})
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "EXECUTABLE")
      add_executable(${pch} ${PROJECT_SOURCE_DIR}/cmake/Empty.cpp)
      set_target_properties(${pch} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
    else()
      add_library(${pch} OBJECT ${PROJECT_SOURCE_DIR}/cmake/Empty.cpp)
    endif()
    target_compile_options(${pch} PRIVATE ${options})
    target_link_libraries(${pch} PRIVATE ${libs})
    set(headers)
    foreach(header IN LISTS ARGN)
      list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
    endforeach()
    target_precompile_headers(${pch} PRIVATE ${headers})
  endif()
  # The header is C++: C sources of the target go without it.
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.c$")
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

# The Qt libraries' one precompiled Qt header.
function(paperly_qt_pch target)
  paperly_shared_pch(${target} PaperlyQtPch "" "Qt6::Widgets" <QtWidgets/QtWidgets>)
endfunction()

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
  # Shared code (-fPIC, which Qt's libraries ask of their users anyway), so
  # that every test program can take the same precompiled header.
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-O0 -g0 -fPIC>)
  target_compile_definitions(${name} PRIVATE
    TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/Tests/Data"
    PROGRAM_DIR="${CMAKE_BINARY_DIR}/bin")
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} WndTestMain Qt6::Test GTest::gtest GTest::gmock)
    # Without QtTest: Qt gives every test program a macro of its own folder,
    # and QtTest's headers read it.
    paperly_shared_pch(${name} PaperlyQtTestPch "-O0;-g0;-fPIC" "Qt6::Widgets;GTest::gtest;GTest::gtest_main"
                       <gtest/gtest.h> <QtWidgets/QtWidgets>)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/screenshots/${name})
    target_compile_definitions(${name} PRIVATE TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/screenshots/${name}")
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    paperly_shared_pch(${name} PaperlyTestPch "-O0;-g0;-fPIC" "GTest::gtest;GTest::gtest_main" <gtest/gtest.h>)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
