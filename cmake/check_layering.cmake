# Compiles probes against the include folders that a layer's library sees,
# to show that the layering holds: all the headers of the layer and of the
# layers it may use compile together, and each header of every other layer
# is not found at all. Run by ctest as
#   cmake -D COMPILER=... -D LAYER=scan -D INCLUDES=dir,dir -D SEES=a.hpp,b.hpp
#         -D BLIND=c.hpp,d.hpp -D WORK=dir -P check_layering.cmake
foreach(list INCLUDES SEES BLIND)
  string(REPLACE "," ";" ${list} "${${list}}")
endforeach()
set(flags -std=c++20 -fsyntax-only)
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags "-I${dir}")
endforeach()
file(MAKE_DIRECTORY "${WORK}")
set(probe "${WORK}/${LAYER}_probe.cpp")

set(failures "")
set(together "")
foreach(header IN LISTS SEES)
  string(APPEND together "#include \"${header}\"\n")
endforeach()
file(WRITE "${probe}" "${together}")
execute_process(COMMAND ${COMPILER} ${flags} "${probe}"
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  string(APPEND failures "  ${LAYER} cannot include the headers of itself and below:\n${errors}\n")
endif()
foreach(header IN LISTS BLIND)
  file(WRITE "${probe}" "#include \"${header}\"\n")
  execute_process(COMMAND ${COMPILER} ${flags} "${probe}"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(status EQUAL 0)
    string(APPEND failures "  ${LAYER} can include ${header}, which is not below it\n")
  elseif(NOT errors MATCHES "No such file or directory")
    string(APPEND failures "  ${LAYER} including ${header} failed for another reason:\n${errors}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "layering of ${LAYER} broken:\n${failures}")
endif()
list(LENGTH SEES seen)
list(LENGTH BLIND hidden)
message(STATUS "${LAYER}: sees ${seen} headers; blind to ${hidden}")
