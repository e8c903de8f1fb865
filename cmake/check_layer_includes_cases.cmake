# Cases for the include check: each lays out a small source tree with one file and runs the
# check over it, which must pass, or fail naming the breach. A check that quietly stopped seeing
# includes (a regex gone wrong) would pass every tree; these keep it honest.
#
#   cmake -DWORK_DIR=<scratch folder> -P cmake/check_layer_includes_cases.cmake
cmake_minimum_required(VERSION 3.25)
set(check ${CMAKE_CURRENT_LIST_DIR}/check_layer_includes.cmake)
set(failures "")

# expect: PASS, or a text the check's failure must hold.
function(layer_case name file content expect)
  set(root ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${root})
  # Every tree holds a well-formed file too, so that a check which stops at the first file fails.
  file(WRITE ${root}/base/hex.hpp "#include <string>\n")
  file(WRITE ${root}/${file} "${content}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DKESTRUM_SOURCE_ROOT=${root} -P ${check}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
  if(expect STREQUAL "PASS")
    if(NOT result EQUAL 0)
      set(failures "${failures}\n  ${name}: expected to pass, failed with: ${output}" PARENT_SCOPE)
    endif()
  elseif(result EQUAL 0)
    set(failures "${failures}\n  ${name}: expected to fail with \"${expect}\", passed" PARENT_SCOPE)
  else()
    string(FIND "${output}" "${expect}" at)
    if(at EQUAL -1)
      set(failures "${failures}\n  ${name}: expected \"${expect}\", got: ${output}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

#          name               file                    content                                     expect
layer_case(down_is_allowed    records/a.cpp           "#include \"json/value.hpp\""               PASS)
layer_case(own_layer          app/commands/a.cpp      "#include \"app/dispatch/x.hpp\""          PASS)
layer_case(top_uses_all       shell/a.cpp             "#include \"base/hex.hpp\"\n#include \"app/x.hpp\"" PASS)
layer_case(system_header      pdf/a.cpp               "#include <zlib.h>"                         PASS)
layer_case(upward             records/a.cpp           "#include \"app/state.hpp\""                "records/a.cpp: records may not include app/state.hpp")
layer_case(sideways           domain/text/a.hpp       "#include \"json/value.hpp\""               "domain/text/a.hpp: domain may not include json/value.hpp")
layer_case(pdf_below_records  pdf/a.cpp               "#include \"records/report.hpp\""           "pdf may not include records/report.hpp")
layer_case(base_uses_nothing  base/a.cpp              "#include \"model/frame.hpp\""              "base uses nothing")
layer_case(angle_brackets     model/a.hpp             "#include <platform/clock.hpp>"             "model may not include platform/clock.hpp")
layer_case(spaced_directive   json/a.cpp              "  #  include   \"shell/x.hpp\""            "json may not include shell/x.hpp")
layer_case(header_below_main  camera_backend/v4l2/a.hpp "#include \"application/camera/x.hpp\""  "camera_backend may not include application/camera/x.hpp")
layer_case(relative_escape    json/a.cpp              "#include \"../shell/x.hpp\""               "#include \"../shell/x.hpp\" does not start with a layer")
layer_case(bare_quoted        platform/a.cpp          "#include \"clock.hpp\""                    "#include \"clock.hpp\" does not start with a layer")
layer_case(stray_file         version.cpp             ""                                          "version.cpp: not a layer")
layer_case(unknown_folder     widgets/a.cpp           ""                                          "widgets: not a layer")
layer_case(family_listed      application/library/a.cpp "#include \"application/references/x.hpp\"" PASS)
layer_case(family_uses_two    application/auto_measurement_exports/a.cpp "#include \"application/archive/x.hpp\"\n#include \"application/reports/x.hpp\"" PASS)
layer_case(above_any_family   app/commands/a.cpp      "#include \"application/camera/x.hpp\"\n#include \"application/library/x.hpp\"" PASS)
layer_case(family_sideways    application/library/a.cpp "#include \"application/batches/x.hpp\"" "application/library/a.cpp: application/library may not include application/batches/x.hpp (application/library uses references)")
layer_case(family_uses_none   application/camera/a.hpp "#include \"application/reports/x.hpp\"" "application/camera uses no other family")
layer_case(family_loose_include application/camera/a.cpp "#include \"application/x.hpp\""       "application/camera may not include application/x.hpp")
layer_case(family_loose_file  application/a.cpp       ""                                          "application/a.cpp: not in a family folder")

if(failures)
  message(FATAL_ERROR "The include check misjudged:${failures}")
endif()
message(STATUS "The include check judged every case right")
