# Stages the product's files and the custom-action modules beside the
# package description, builds the package and its transforms, and fills the
# distribution folder: the launcher, the package with the product's files in
# its source folder "Paperly/", the transforms and the engine installer. Installed programs find their libraries beside
# themselves only: the build tree's run path is taken off every copy.
cmake_minimum_required(VERSION 3.21)

function(copy_program from to runpath)
  get_filename_component(folder ${to} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${from} ${to} ONLY_IF_DIFFERENT)
  file(READ ${to} magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    return()
  endif()
  execute_process(COMMAND readelf -d ${to} OUTPUT_VARIABLE dynamic)
  if(dynamic MATCHES "\\((RPATH|RUNPATH)\\)")
    file(RPATH_SET FILE ${to} NEW_RPATH "${runpath}")
  endif()
endfunction()

function(build_package description output)
  execute_process(COMMAND ${PKGBUILD} ${ARGN} ${description} ${output} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "paperly-pkgbuild ${description} failed")
  endif()
endfunction()

file(REMOVE_RECURSE ${STAGE} ${DIST})
file(MAKE_DIRECTORY ${STAGE}/Program ${STAGE}/UILang0 ${STAGE}/UILang18 ${DIST}/Engine)

file(STRINGS ${SOURCE}/ProgramFiles.txt program_files REGEX "^[^#]")
foreach(name IN LISTS program_files)
  copy_program(${BIN}/${name} ${STAGE}/Program/${name} "$ORIGIN")
endforeach()
copy_program(${BIN}/PaperlyRes0.so ${STAGE}/UILang0/PaperlyRes0.so "")
copy_program(${BIN}/PaperlyRes18.so ${STAGE}/UILang18/PaperlyRes18.so "")
file(COPY ${SOURCE}/InstallInfo0.txt DESTINATION ${STAGE}/UILang0)
file(COPY ${SOURCE}/InstallInfo18.txt DESTINATION ${STAGE}/UILang18)
file(COPY ${BIN}/Samples DESTINATION ${STAGE})
# The help pages of both languages, with the program.
file(COPY ${BIN}/Help DESTINATION ${STAGE})
foreach(module IN ITEMS RedbrookInstall Libhatch)
  copy_program(${BIN}/${module}.so ${STAGE}/${module}.so "")
endforeach()

# The base package carries the English texts; each transform its language's.
file(READ ${SOURCE}/Paperly.pkg base)
file(READ ${SOURCE}/English.pkg english)
file(READ ${SOURCE}/Lithuanian.pkg lithuanian)
file(WRITE ${STAGE}/Paperly.pkg "${base}\n${english}")
file(WRITE ${STAGE}/1033.pkg "Property: ProductLanguage | 1033\n${english}")
file(WRITE ${STAGE}/1063.pkg "${lithuanian}")
build_package(${STAGE}/Paperly.pkg ${DIST}/Paperly.msi)
build_package(${STAGE}/1033.pkg ${DIST}/1033.mst --transform)
build_package(${STAGE}/1063.pkg ${DIST}/1063.mst --transform)

# The product's files as the package's source folders place them.
foreach(feature IN ITEMS Program UILang0 UILang18)
  file(COPY ${STAGE}/${feature}/ DESTINATION ${DIST}/Paperly)
endforeach()
file(COPY ${STAGE}/Samples DESTINATION ${DIST}/Paperly)
file(COPY ${STAGE}/Help DESTINATION ${DIST}/Paperly)

copy_program(${BIN}/Setup ${DIST}/Setup "$ORIGIN/Engine")
file(COPY ${SOURCE}/Setup.ini ${BIN}/PaperlyRes0.so ${BIN}/PaperlyRes18.so DESTINATION ${DIST})
copy_program(${INSTMSI} ${DIST}/InstmsiW "")
copy_program(${BIN}/paperly-install ${DIST}/Engine/paperly-install "$ORIGIN")
copy_program(${BIN}/libInstallerEngine.so ${DIST}/Engine/libInstallerEngine.so "")
