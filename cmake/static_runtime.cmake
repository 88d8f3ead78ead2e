# Every target compiled here must take the C runtime chosen in
# CMAKE_MSVC_RUNTIME_LIBRARY, and that choice must be a static one. A target
# takes the variable's value only when it is created: one created before the
# variable is set keeps the DLL runtime (/MD) while the others take the static
# one (/MT), and MSVC refuses to link them together (LNK2038). The property is
# set on every platform, so this check runs at every configure, MSVC or not.

function(voci_targets_in directory result)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    voci_targets_in(${subdirectory} more)
    list(APPEND targets ${more})
  endforeach()
  set(${result} ${targets} PARENT_SCOPE)
endfunction()

function(voci_require_static_runtime)
  if(NOT CMAKE_MSVC_RUNTIME_LIBRARY MATCHES "^MultiThreaded" OR CMAKE_MSVC_RUNTIME_LIBRARY MATCHES "DLL")
    message(FATAL_ERROR "CMAKE_MSVC_RUNTIME_LIBRARY is not a static runtime: ${CMAKE_MSVC_RUNTIME_LIBRARY}")
  endif()
  voci_targets_in(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      get_target_property(runtime ${target} MSVC_RUNTIME_LIBRARY)
      if(NOT runtime)
        set(runtime "unset, so the DLL runtime")
      endif()
      if(NOT runtime STREQUAL CMAKE_MSVC_RUNTIME_LIBRARY)
        message(FATAL_ERROR "${target} does not take the static C runtime (MSVC_RUNTIME_LIBRARY "
                            "${runtime}): set CMAKE_MSVC_RUNTIME_LIBRARY before the target is created")
      endif()
    endif()
  endforeach()
endfunction()
