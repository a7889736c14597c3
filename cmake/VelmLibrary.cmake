# velm_library(NAME [SOURCES ...] [PUBLIC_DEPENDS ...] [PRIVATE_DEPENDS ...] [TESTS ...]
#              [SYSTEM_TESTS ...])
#
# One folder of src/ as a library of its own, velm_NAME. Its headers are
# included as "NAME/header.h" through an include root that holds only this
# folder, so a library that includes a header of a folder it does not link
# fails to build. Dependencies are other folders' names. TESTS are the
# in-memory tests of the folder (velm_unit_tests, label unit); SYSTEM_TESTS
# use the Linux system or its tools (velm_system_tests, label system).
function(velm_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPENDS;PRIVATE_DEPENDS;TESTS;SYSTEM_TESTS" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)
  list(TRANSFORM ARG_PUBLIC_DEPENDS PREPEND velm_)
  list(TRANSFORM ARG_PRIVATE_DEPENDS PREPEND velm_)
  if(ARG_SOURCES)
    add_library(velm_${name} STATIC ${ARG_SOURCES})
    target_include_directories(velm_${name} PUBLIC ${root})
    target_link_libraries(velm_${name} PUBLIC ${ARG_PUBLIC_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS}
                          velm_warnings)
  else()
    add_library(velm_${name} INTERFACE)
    target_include_directories(velm_${name} INTERFACE ${root})
    target_link_libraries(velm_${name} INTERFACE ${ARG_PUBLIC_DEPENDS})
  endif()
  if(VELM_BUILD_TESTS)
    foreach(tests velm_unit_tests velm_system_tests velm_e2e_tests)
      target_link_libraries(${tests} PRIVATE velm_${name})
    endforeach()
    if(ARG_TESTS)
      target_sources(velm_unit_tests PRIVATE ${ARG_TESTS})
    endif()
    if(ARG_SYSTEM_TESTS)
      target_sources(velm_system_tests PRIVATE ${ARG_SYSTEM_TESTS})
    endif()
  endif()
endfunction()
