# A test per layer that the include folders let nothing include upward:
# each layer's library sees its own headers (which include those of the
# layers below it), and no header of a layer that is not below it
# (check_layering.cmake).
set(quorvex_layer_headers
  basic:basic/failure.hpp
  disk:disk/line_files.hpp
  screen:screen/console.hpp
  scan:scan/log_scanner.hpp
  bulletin:bulletin/bulletin_writer.hpp
  run:run/run_sequence.hpp
  host:host/host_console.hpp
  testing:testing/memory_file_system.hpp)
# What each layer may use besides itself.
set(quorvex_layer_below_basic "")
set(quorvex_layer_below_disk basic)
set(quorvex_layer_below_screen basic)
set(quorvex_layer_below_scan basic disk screen)
set(quorvex_layer_below_bulletin basic disk screen scan)
set(quorvex_layer_below_run basic disk screen scan bulletin)
set(quorvex_layer_below_host basic disk screen)

foreach(layer basic disk screen scan bulletin run host)
  set(sees "")
  set(blind "")
  foreach(entry IN LISTS quorvex_layer_headers)
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 other)
    list(GET parts 1 header)
    # The layer's own header includes those of the layers below it.
    if(other STREQUAL layer)
      list(APPEND sees ${header})
    elseif(NOT other IN_LIST quorvex_layer_below_${layer})
      list(APPEND blind ${header})
    endif()
  endforeach()
  # Lists cross the command line separated by commas.
  string(REPLACE ";" "," sees "${sees}")
  string(REPLACE ";" "," blind "${blind}")
  add_test(NAME layering.${layer}
    COMMAND ${CMAKE_COMMAND}
      -D COMPILER=${CMAKE_CXX_COMPILER}
      -D LAYER=${layer}
      "-D INCLUDES=$<JOIN:$<TARGET_PROPERTY:quorvex_${layer},INCLUDE_DIRECTORIES>,$<COMMA>>"
      "-D SEES=${sees}"
      "-D BLIND=${blind}"
      -D WORK=${CMAKE_CURRENT_BINARY_DIR}/layering
      -P ${CMAKE_CURRENT_LIST_DIR}/check_layering.cmake)
endforeach()
