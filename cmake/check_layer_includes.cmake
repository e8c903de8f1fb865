# Holds every #include under src/ to the layer graph of layers.cmake: a file may include its own
# layer and the layers its layer uses, nothing else. The per-layer libraries catch calls upward
# only when they reach a symbol; an inline function or a type from a header above links fine,
# so the includes themselves are checked.
#
#   cmake [-DKESTRUM_SOURCE_ROOT=<folder holding the layers>] -P cmake/check_layer_includes.cmake
#
# Refused: an include of a layer the graph does not allow; a quoted include that does not start
# with a layer (a relative path could step into any layer); a file or folder of src/ that is no
# layer. In a layer built by family, also an include of a family of that layer that the family
# does not use, and a file outside the family folders. Every breach is listed before the check
# fails.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
if(NOT KESTRUM_SOURCE_ROOT)
  get_filename_component(KESTRUM_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/../src ABSOLUTE)
endif()

set(breaches "")
file(GLOB entries RELATIVE ${KESTRUM_SOURCE_ROOT} LIST_DIRECTORIES true ${KESTRUM_SOURCE_ROOT}/*)
foreach(entry IN LISTS entries)
  if(NOT IS_DIRECTORY ${KESTRUM_SOURCE_ROOT}/${entry} OR NOT entry IN_LIST KESTRUM_LAYERS)
    list(APPEND breaches "${entry}: not a layer (every file of src/ belongs to one of the layers)")
  endif()
endforeach()

set(checked 0)
foreach(layer IN LISTS KESTRUM_LAYERS)
  set(allowed ${layer} ${KESTRUM_LAYER_USES_${layer}})
  file(GLOB_RECURSE files RELATIVE ${KESTRUM_SOURCE_ROOT}
    ${KESTRUM_SOURCE_ROOT}/${layer}/*.cpp ${KESTRUM_SOURCE_ROOT}/${layer}/*.hpp
    ${KESTRUM_SOURCE_ROOT}/${layer}/*.h ${KESTRUM_SOURCE_ROOT}/${layer}/*.cc
    ${KESTRUM_SOURCE_ROOT}/${layer}/*.inc ${KESTRUM_SOURCE_ROOT}/${layer}/*.ipp)
  foreach(file IN LISTS files)
    math(EXPR checked "${checked} + 1")
    set(family "")
    if(layer IN_LIST KESTRUM_LAYERS_BY_FAMILY)
      if(NOT file MATCHES "^${layer}/([^/]+)/")
        list(APPEND breaches "${file}: not in a family folder (${layer} is built by family, one library per folder)")
        continue()
      endif()
      set(family "${CMAKE_MATCH_1}")
      set(family_allowed ${family} ${KESTRUM_FAMILY_USES_${layer}_${family}})
    endif()
    file(STRINGS ${KESTRUM_SOURCE_ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">]")
        continue()
      endif()
      set(quote "${CMAKE_MATCH_1}")
      set(path "${CMAKE_MATCH_2}")
      string(REGEX REPLACE "/.*" "" first "${path}")
      if(NOT path MATCHES "/" OR NOT first IN_LIST KESTRUM_LAYERS)
        # A system header, or a quoted path that names no layer.
        if(quote STREQUAL "\"")
          list(APPEND breaches "${file}: #include \"${path}\" does not start with a layer (write it from src/, as \"<layer>/...\")")
        endif()
        continue()
      endif()
      if(NOT first IN_LIST allowed)
        string(REPLACE ";" ", " uses "${KESTRUM_LAYER_USES_${layer}}")
        if(uses STREQUAL "")
          set(uses "nothing")
        endif()
        list(APPEND breaches "${file}: ${layer} may not include ${path} (${layer} uses ${uses})")
      elseif(family AND first STREQUAL layer)
        set(used "")
        if(path MATCHES "^[^/]+/([^/]+)/")
          set(used "${CMAKE_MATCH_1}")
        endif()
        if(NOT used IN_LIST family_allowed)
          string(REPLACE ";" ", " uses "${KESTRUM_FAMILY_USES_${layer}_${family}}")
          if(uses STREQUAL "")
            set(uses "no other family")
          endif()
          list(APPEND breaches "${file}: ${layer}/${family} may not include ${path} (${layer}/${family} uses ${uses})")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

list(LENGTH breaches count)
if(count GREATER 0)
  list(JOIN breaches "\n  " listed)
  message(FATAL_ERROR "Layering: ${count} include(s) against the layer graph (cmake/layers.cmake):\n  ${listed}")
endif()
message(STATUS "Layering: ${checked} files of src/ include only the layers below them and the families they use")
