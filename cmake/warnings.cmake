# zumgrade_link_warnings(<directory>)
# Links the zumgrade_warnings target into every library and program defined in <directory> and the
# directories below it. Called once at the end of the top-level CMakeLists.txt, so that a target
# added anywhere in the project is built with the same warnings without having to ask for them.
function(zumgrade_link_warnings directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${target} PRIVATE zumgrade_warnings)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    zumgrade_link_warnings(${subdirectory})
  endforeach()
endfunction()
