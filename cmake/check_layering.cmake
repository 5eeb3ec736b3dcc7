# Compiles one-line probes against the include folders that a layer's
# library sees, to show that the layering holds: every header of the layers
# the layer may use compiles, and the header of every other layer is not
# found at all. Run by ctest as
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
foreach(header IN LISTS SEES BLIND)
  file(WRITE "${probe}" "#include \"${header}\"\n")
  execute_process(COMMAND ${COMPILER} ${flags} "${probe}"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  list(FIND SEES "${header}" seen)
  if(seen GREATER_EQUAL 0 AND NOT status EQUAL 0)
    string(APPEND failures "  ${LAYER} cannot include ${header}, a layer below it:\n${errors}\n")
  elseif(seen LESS 0)
    if(status EQUAL 0)
      string(APPEND failures "  ${LAYER} can include ${header}, which is not below it\n")
    elseif(NOT errors MATCHES "No such file or directory")
      string(APPEND failures "  ${LAYER} including ${header} failed for another reason:\n${errors}\n")
    endif()
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "layering of ${LAYER} broken:\n${failures}")
endif()
message(STATUS "${LAYER}: sees ${SEES}; blind to ${BLIND}")
