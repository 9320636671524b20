# glyphbase_tables(OUT_DIR <dir> OUTPUTS <var> [DATA_DIR <dir>])
# One custom command that runs the table generator once for all tables.
# It depends on the generator's sources, every file of the data folder and
# the Debian files the generator reads, so that a change of any of them
# generates the tables again; an output whose text stays the same is not
# rewritten, and nothing that includes it is compiled again.
set(GLYPHBASE_GENERATOR_DIR ${CMAKE_CURRENT_LIST_DIR})

function(glyphbase_tables)
  cmake_parse_arguments(ARG "" "OUT_DIR;OUTPUTS;DATA_DIR" "" ${ARGN})
  if(NOT ARG_DATA_DIR)
    set(ARG_DATA_DIR ${GLYPHBASE_GENERATOR_DIR}/../Data)
  endif()
  set(python /usr/bin/python3)
  set(generator ${GLYPHBASE_GENERATOR_DIR}/glyphgen.py)
  execute_process(COMMAND ${python} ${generator} --list-outputs
                  OUTPUT_VARIABLE names OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${python} ${generator} --list-inputs --data ${ARG_DATA_DIR}
                  OUTPUT_VARIABLE debian_and_data OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB generator_sources CONFIGURE_DEPENDS ${GLYPHBASE_GENERATOR_DIR}/*.py)
  file(GLOB data_files CONFIGURE_DEPENDS ${ARG_DATA_DIR}/*)
  set(outputs)
  foreach(name IN LISTS names)
    list(APPEND outputs ${ARG_OUT_DIR}/${name})
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${python} ${generator} --data ${ARG_DATA_DIR} --out ${ARG_OUT_DIR}
    DEPENDS ${generator_sources} ${data_files} ${debian_and_data}
    COMMENT "Generating the Glyphbase tables"
    VERBATIM)
  set(${ARG_OUTPUTS} ${outputs} PARENT_SCOPE)
endfunction()
