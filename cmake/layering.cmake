# Tests that the layers link only downward (docs/design.md): for each layer,
# every header of every layer below it compiles against the include folders
# its library sees, and every header of any other layer is not found at all
# (check_layering.cmake); and no source of the project reaches another
# folder by a relative include ("../"), which the include folders cannot
# stop (check_relative_includes.cmake).
set(quorvex_layers basic disk screen scan history bulletin run host testing)
# What each layer may use besides itself.
set(quorvex_layer_below_basic "")
set(quorvex_layer_below_disk basic)
set(quorvex_layer_below_screen basic)
set(quorvex_layer_below_scan basic disk screen)
set(quorvex_layer_below_bulletin basic disk screen scan history)
set(quorvex_layer_below_history basic disk)
set(quorvex_layer_below_run basic disk screen scan history bulletin)
set(quorvex_layer_below_host basic disk screen)
set(quorvex_layer_below_testing basic disk screen)

# Every header of every layer, as it is included ("scan/area_table.hpp").
foreach(layer IN LISTS quorvex_layers)
  set(include_dir ${CMAKE_SOURCE_DIR}/src/${layer}/include)
  file(GLOB headers RELATIVE ${include_dir} CONFIGURE_DEPENDS ${include_dir}/${layer}/*.hpp)
  set(quorvex_headers_of_${layer} ${headers})
endforeach()

foreach(layer IN LISTS quorvex_layers)
  set(sees ${quorvex_headers_of_${layer}})
  set(blind "")
  foreach(other IN LISTS quorvex_layers)
    if(other STREQUAL layer)
      continue()
    elseif(other IN_LIST quorvex_layer_below_${layer})
      list(APPEND sees ${quorvex_headers_of_${other}})
    else()
      list(APPEND blind ${quorvex_headers_of_${other}})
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

add_test(NAME layering.relative_includes
  COMMAND ${CMAKE_COMMAND} -D ROOT=${CMAKE_SOURCE_DIR}
    -P ${CMAKE_CURRENT_LIST_DIR}/check_relative_includes.cmake)
