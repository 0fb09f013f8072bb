# Checks that every file under src/ includes only headers of its own module and of the modules
# below it. The order is the one in which the top CMakeLists.txt adds the modules, lowest first,
# so that list is the one place that sets it. A module directory that the top CMakeLists.txt does
# not add counts as a fault too, so the order cannot fall behind the tree.
#
# Run as: cmake -DSOURCE_DIR=<project directory> -P include_order.cmake

file(STRINGS "${SOURCE_DIR}/CMakeLists.txt" added REGEX "^add_subdirectory\\(src/")
set(modules "")
foreach(line IN LISTS added)
  string(REGEX REPLACE "^add_subdirectory\\(src/([^)/]+)\\).*" "\\1" module "${line}")
  list(APPEND modules "${module}")
endforeach()
if(NOT modules)
  message(FATAL_ERROR "No add_subdirectory(src/...) found in ${SOURCE_DIR}/CMakeLists.txt")
endif()

set(includePattern "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/")
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
set(faults "")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" own "${source}")
  list(FIND modules "${own}" ownRank)
  if(ownRank EQUAL -1)
    list(APPEND faults "src/${source}: ${own} is not a module of the top CMakeLists.txt")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/src/${source}" includes REGEX "${includePattern}")
  foreach(include IN LISTS includes)
    string(REGEX MATCH "${includePattern}" matched "${include}")
    set(used "${CMAKE_MATCH_1}")
    list(FIND modules "${used}" usedRank)
    if(usedRank EQUAL -1)
      list(APPEND faults "src/${source}: includes \"${used}/...\", which is no module")
    elseif(usedRank GREATER ownRank)
      list(APPEND faults "src/${source}: module ${own} includes \"${used}/...\", a module above it")
    endif()
  endforeach()
endforeach()

list(LENGTH sources checked)
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Includes against the module order (${modules}):\n${text}")
endif()
message(STATUS "${checked} files under src/ include only their own module and those below it: ${modules}")
