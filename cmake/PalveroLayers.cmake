# palvero_check_layers(<logic> <widgets>) keeps the logic library free of widgets:
# - at configure time, nothing in its link closure may be a widgets module of Qt;
# - at build time, before it compiles, none of its files may include a Qt widgets header or a
#   header of the widgets library.
set(PALVERO_WIDGET_MODULES
  Qt6::Widgets Qt6::SvgWidgets Qt6::PdfWidgets Qt6::Charts Qt6::PrintSupport
  Qt6::OpenGLWidgets Qt6::MultimediaWidgets)

function(_palvero_link_closure target out)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    set(links "")
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT link MATCHES "\\$<")
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(palvero_check_layers logic widgets)
  _palvero_link_closure(${logic} closure)
  foreach(module IN LISTS PALVERO_WIDGET_MODULES)
    if(module IN_LIST closure)
      message(FATAL_ERROR "${logic} must not link ${module}: it is the layer without widgets")
    endif()
  endforeach()

  get_target_property(logic_sources ${logic} SOURCES)
  get_target_property(widget_sources ${widgets} SOURCES)
  set(widget_headers "")
  foreach(source IN LISTS widget_sources)
    if(source MATCHES "\\.h$")
      file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}/app" "${source}")
      list(APPEND widget_headers "${relative}")
    endif()
  endforeach()
  set(lists "${CMAKE_CURRENT_BINARY_DIR}/${logic}_layer_lists.cmake")
  file(WRITE "${lists}" "set(LOGIC_SOURCES \"${logic_sources}\")\nset(WIDGET_HEADERS \"${widget_headers}\")\n")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${logic}_layers.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DLISTS=${lists} -DSTAMP=${stamp}
            -P "${PROJECT_SOURCE_DIR}/cmake/check_layer_includes.cmake"
    DEPENDS ${logic_sources} "${lists}" "${PROJECT_SOURCE_DIR}/cmake/check_layer_includes.cmake"
    COMMENT "Checking that ${logic} includes no widgets"
    VERBATIM)
  add_custom_target(${logic}_layer_check DEPENDS "${stamp}")
  add_dependencies(${logic} ${logic}_layer_check)
endfunction()
