# Fails on any include of the project's sources that names a path with a
# "../" part: such an include reaches a header of another layer past the
# include folders that keep the layers apart. Run by ctest as
#   cmake -D ROOT=<source dir> -P check_relative_includes.cmake
set(offenders "")
foreach(folder src tests fuzz bench)
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.hpp"
       "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.inc" "${ROOT}/${folder}/*.in")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.[/\\\\]")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH name "${ROOT}" "${source}")
      string(APPEND offenders "  ${name}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(offenders)
  message(FATAL_ERROR "includes that climb out of their folder:\n${offenders}")
endif()
message(STATUS "no include climbs out of its folder")
