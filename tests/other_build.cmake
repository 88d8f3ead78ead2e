# voci built from these same sources with another toolchain, in a folder of
# its own inside this build: voci_build_with(TOOLCHAIN_FILE) makes the target
# voci_<toolchain file's name> and sets voci_built_<that name> to the program's
# path.
include(ExternalProject)

function(voci_build_with toolchain)
  get_filename_component(name ${toolchain} NAME_WE)
  string(MAKE_C_IDENTIFIER ${name} name)
  set(folder ${CMAKE_BINARY_DIR}/${name})
  # The toolchain's own executable suffix is not known here: none outside Windows.
  ExternalProject_Add(voci_${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${folder}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${toolchain}
      -DCMAKE_BUILD_TYPE=Release
      -DBUILD_TESTING=OFF
      -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target voci
    # Ninja or make in that folder decide what is out of date.
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${folder}/voci)
  set(voci_built_${name} ${folder}/voci PARENT_SCOPE)
endfunction()
