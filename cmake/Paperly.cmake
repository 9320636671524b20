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

# Test programs.
#
# One GoogleTest program per library, over the Tests/ folders of the
# library's parts; every case is a CTest test of its own, so each runs in a
# process of its own (some window tests need that). Test code is most of
# what CI compiles: it is built quickly, without optimisation or debug
# information, over one precompiled header for all test programs (one more
# for the window tests). Shared code (-fPIC, which Qt's libraries ask of
# their users anyway), so that every test program and object library of
# cases can take the same precompiled header.
set(PAPERLY_TEST_OPTIONS -O0 -g0 -fPIC)

# A hung case ends long before CI's limit; the slow ones have their own.
set(PAPERLY_TEST_TIMEOUT 120)
set(PAPERLY_SLOW_TEST_TIMEOUT 300)

# Qt's widgets and test library for the window tests; the test library
# without the macros of the target's folders that it gives every user for
# its data finder, which would make each test program's headers differ.
function(paperly_qt_test_library)
  if(TARGET PaperlyQtTest)
    return()
  endif()
  add_library(PaperlyQtTest INTERFACE)
  target_link_libraries(PaperlyQtTest INTERFACE Qt6::Widgets $<LINK_ONLY:Qt6::Test>)
  target_include_directories(PaperlyQtTest INTERFACE $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(PaperlyQtTest INTERFACE QT_TESTLIB_LIB)
endfunction()

# paperly_tests(<name> [QT] [PROGRAM <program>] [LIBS <lib>...] [SOURCES <extra>...] [SLOW <regex>...])
# The GoogleTest cases of Tests/*.cpp beside the calling CMakeLists.
# Without PROGRAM, <name> is their test program. With PROGRAM, <name> is an
# object library of the folder's cases, compiled with its own data folder,
# definitions and include folders and with what its LIBS give their users,
# that the test program <program>, made before by another call, links
# together with those LIBS.
# With QT the cases test windows: they run under the shared Qt test main
# (offscreen unless QT_QPA_PLATFORM is set) and may write screenshots to
# TEST_OUTPUT_DIR. SLOW: the cases (regular expressions over the test
# names) that take seconds: they are labelled "slow", start first and have
# a longer timeout.
function(paperly_tests name)
  cmake_parse_arguments(ARG "QT" "PROGRAM" "LIBS;SOURCES;SLOW" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Tests/*.cpp)
  if(NOT test_sources)
    return()
  endif()
  set(program ${name})
  set(libs ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(ARG_QT)
    paperly_qt_test_library()
    list(APPEND libs WndTestMain PaperlyQtTest)
  endif()
  if(ARG_PROGRAM)
    set(program ${ARG_PROGRAM})
    add_library(${name} OBJECT ${test_sources} ${ARG_SOURCES})
    if(NOT TARGET ${program})
      message(FATAL_ERROR "${name} joins ${program}, which is made after it")
    endif()
    # Its libraries are linked by the program, each once: a library linked
    # whole must not come twice.
    get_target_property(linked ${program} LINK_LIBRARIES)
    foreach(lib IN LISTS libs)
      string(REGEX REPLACE "^[$]<LINK_LIBRARY:[^,]*,(.*)>$" "\\1" target ${lib})
      foreach(requirement IN ITEMS INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
        set_property(TARGET ${name} APPEND PROPERTY ${requirement} $<TARGET_PROPERTY:${target},INTERFACE_${requirement}>)
      endforeach()
      if(NOT lib IN_LIST linked)
        target_link_libraries(${program} PRIVATE ${lib})
      endif()
    endforeach()
    target_link_libraries(${program} PRIVATE ${name})
  else()
    add_executable(${name} ${test_sources} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${libs})
    if(NOT ARG_QT)
      target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
  endif()
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${PAPERLY_TEST_OPTIONS}>)
  target_compile_definitions(${name} PRIVATE
    TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/Tests/Data"
    PROGRAM_DIR="${CMAKE_BINARY_DIR}/bin")
  # The locales of a decimal comma, for every test program.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/Platform/Unicode/Tests)
  if(ARG_QT)
    paperly_shared_pch(${name} PaperlyQtTestPch "${PAPERLY_TEST_OPTIONS}" "PaperlyQtTest;GTest::gtest;GTest::gtest_main"
                       <gtest/gtest.h> <filesystem> <QtWidgets/QtWidgets> <QtTest/QtTest>)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/screenshots/${program})
    target_compile_definitions(${name} PRIVATE TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/screenshots/${program}")
  else()
    paperly_shared_pch(${name} PaperlyTestPch "${PAPERLY_TEST_OPTIONS}" "GTest::gtest;GTest::gtest_main"
                       <gtest/gtest.h> <filesystem> <fstream>)
  endif()
  if(ARG_SLOW)
    set_property(GLOBAL APPEND PROPERTY PAPERLY_SLOW_TESTS_${program} ${ARG_SLOW})
  endif()
  if(NOT ARG_PROGRAM)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                         PROPERTIES TIMEOUT ${PAPERLY_TEST_TIMEOUT})
    # Read after the discovered cases: the slow ones get their properties.
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_slow.cmake)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
    paperly_defer(paperly_write_slow_tests ${name} ${script})
  endif()
endfunction()

# Calls the command with these arguments once the whole project is read.
function(paperly_defer command)
  set(arguments)
  foreach(argument IN LISTS ARGN)
    string(APPEND arguments " [==[${argument}]==]")
  endforeach()
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [==[${PROJECT_SOURCE_DIR}]==] CALL ${command}${arguments})")
endfunction()

# Writes the script that marks the program's slow cases, named by every
# call for the program, among the tests of the lists named (the program's
# own unless given); a case run again under a locale is matched by its name
# without the locale.
function(paperly_write_slow_tests program script)
  set(lists ${ARGN})
  if(NOT lists)
    set(lists ${program}_TESTS)
  endif()
  get_property(patterns GLOBAL PROPERTY PAPERLY_SLOW_TESTS_${program})
  set(text "set(slow_patterns")
  foreach(pattern IN LISTS patterns)
    string(APPEND text " [==[${pattern}]==]")
  endforeach()
  string(APPEND text ")
foreach(test IN LISTS ${lists})
  string(REGEX REPLACE \"[.](lt_LT|de_DE)$\" \"\" case \"\${test}\")
  foreach(pattern IN LISTS slow_patterns)
    if(case MATCHES \"\${pattern}\")
      set_tests_properties(\"\${test}\" PROPERTIES LABELS slow COST 100 TIMEOUT ${PAPERLY_SLOW_TEST_TIMEOUT})
    endif()
  endforeach()
endforeach()
")
  file(WRITE ${script} "${text}")
endfunction()

# paperly_slow_test(<test>... [TIMEOUT <seconds>]): CTest tests of their own
# (scripts, whole programs) that take seconds: labelled "slow", started
# first, with the slow timeout unless they name theirs.
function(paperly_slow_test)
  cmake_parse_arguments(ARG "" "TIMEOUT" "" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${PAPERLY_SLOW_TEST_TIMEOUT})
  endif()
  set_tests_properties(${ARG_UNPARSED_ARGUMENTS} PROPERTIES LABELS slow COST 100 TIMEOUT ${ARG_TIMEOUT})
endfunction()

# The cases of a test program that match filter (a GoogleTest filter) once
# more under each locale of a decimal comma, as a user's whole environment
# would set it: what files, drawings and protocols carry must not follow it.
# The tests are named with the locale after a dot ("Metafile.Plays.lt_LT").
# name is a test program (paperly_tests without PROGRAM).
function(paperly_locale_tests name filter)
  if(NOT TARGET ${name})
    return()
  endif()
  set(lists)
  foreach(locale lt_LT de_DE)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         WORKING_DIRECTORY ${CMAKE_BINARY_DIR} TEST_FILTER ${filter} TEST_SUFFIX .${locale}
                         TEST_LIST ${name}_${locale}_TESTS
                         PROPERTIES ENVIRONMENT LC_ALL=${locale}.UTF-8 TIMEOUT ${PAPERLY_TEST_TIMEOUT})
    list(APPEND lists ${name}_${locale}_TESTS)
  endforeach()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_locale_slow.cmake)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  paperly_defer(paperly_write_slow_tests ${name} ${script} ${lists})
endfunction()
