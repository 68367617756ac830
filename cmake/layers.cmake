# Layer and deliverable helpers. A layer is a folder of sources built into one static,
# position-independent library per deliverable. Files that mention the morvane revision
# definition compile once per deliverable; the others compile once and are shared.

set(QUILLET_EMPTY_SOURCE ${CMAKE_BINARY_DIR}/generated/empty.cpp)
file(WRITE ${QUILLET_EMPTY_SOURCE} "// placeholder translation unit for targets whose sources are all in libraries\n")

# Split the sources of DIR into those that differ in morvane and those that do not. A source
# that does not name the definition compiles once and links into both libraries, so no header
# may branch on it: a header that did could give the two forms different layouts of one
# record. The configuration stops on such a header.
function(quillet_layer_sources dir out_common out_differing)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  foreach(header IN LISTS headers)
    file(STRINGS ${header} hit REGEX "QUILLET_MORVANE_REVISION" LIMIT_COUNT 1)
    if(hit)
      message(FATAL_ERROR "${header} branches on QUILLET_MORVANE_REVISION: headers are shared by both forms; "
                          "put the difference in a source file")
    endif()
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  set(common)
  set(differing)
  foreach(src IN LISTS srcs)
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
    file(STRINGS ${src} hit REGEX "QUILLET_MORVANE_REVISION" LIMIT_COUNT 1)
    if(hit)
      list(APPEND differing ${src})
    else()
      list(APPEND common ${src})
    endif()
  endforeach()
  set(${out_common} "${common}" PARENT_SCOPE)
  set(${out_differing} "${differing}" PARENT_SCOPE)
endfunction()

function(quillet_layer_common_setup target)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC PkgConfig::EXPAT Threads::Threads)
  if(target MATCHES "^(sqlite_layer|shape_model_support)")
    target_link_libraries(${target} PUBLIC PkgConfig::ICU)
  endif()
  if(target MATCHES "^oracle")
    target_link_libraries(${target} PUBLIC PkgConfig::ZLIB)
  endif()
endfunction()

# Compile and link options of the sanitizer forms (VARIANT quillet_san, morvane_san): the
# libraries lightly optimised with line tables and assertions, checked by AddressSanitizer and
# UndefinedBehaviorSanitizer. -O1 reuses stack slots, so a pointer kept past its variable's scope
# is found (at -O0 it went unseen), and the checked tests run about a third faster than at -O0.
# They follow the build type's options, so they win over them.
set(QUILLET_SAN_COMPILE_OPTIONS -O1 -g1 -UNDEBUG -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
set(QUILLET_SAN_LINK_OPTIONS -fsanitize=address,undefined)

# Declare the static library of each NAME:DIR layer for VARIANT (quillet or morvane, or their
# sanitizer forms quillet_san and morvane_san). Sets <variant>_LAYER_TARGETS in the caller's
# scope to the layers that have sources.
function(quillet_declare_layers layers variant)
  set(form "")
  if(variant MATCHES "_san$")
    set(form _san)
  endif()
  string(REGEX REPLACE "_san$" "" base ${variant})
  set(targets)
  foreach(entry IN LISTS layers)
    string(REPLACE ":" ";" pair ${entry})
    list(GET pair 0 name)
    list(GET pair 1 dir)
    quillet_layer_sources(${dir} common differing)
    if(NOT common AND NOT differing)
      continue()
    endif()
    set(common_target ${name}_common${form})
    if(common AND NOT TARGET ${common_target})
      add_library(${common_target} OBJECT ${common})
      quillet_layer_common_setup(${common_target})
      if(form)
        target_compile_options(${common_target} PRIVATE ${QUILLET_SAN_COMPILE_OPTIONS})
      endif()
    endif()
    if(base STREQUAL "quillet")
      set(lib ${name}${form})
    else()
      set(lib ${name}_morvane${form})
    endif()
    add_library(${lib} STATIC ${differing} ${QUILLET_EMPTY_SOURCE})
    quillet_layer_common_setup(${lib})
    if(common)
      target_sources(${lib} PRIVATE $<TARGET_OBJECTS:${common_target}>)
    endif()
    if(base STREQUAL "morvane")
      target_compile_definitions(${lib} PRIVATE QUILLET_MORVANE_REVISION=1)
    endif()
    if(form)
      target_compile_options(${lib} PRIVATE ${QUILLET_SAN_COMPILE_OPTIONS})
    endif()
    list(APPEND targets ${lib})
  endforeach()
  set(${variant}_LAYER_TARGETS "${targets}" PARENT_SCOPE)
endfunction()

# The shared library NAME from every layer of its variant, all symbols kept, and an
# interface target NAME_all_layers that test programs link instead of the .so. A sanitizer
# form (NAME ending in _san) is written as lib<base>.so into the folder san/ of the build.
function(quillet_deliverable name layers deps)
  string(REGEX REPLACE "_san$" "" base ${name})
  add_library(${name} SHARED ${QUILLET_EMPTY_SOURCE})
  if(name MATCHES "_san$")
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/san OUTPUT_NAME ${base})
    target_link_options(${name} PRIVATE ${QUILLET_SAN_LINK_OPTIONS})
  else()
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
  if(${name}_LAYER_TARGETS)
    target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${${name}_LAYER_TARGETS}>")
  endif()
  target_link_libraries(${name} PRIVATE ${deps})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  add_library(${name}_all_layers INTERFACE)
  target_include_directories(${name}_all_layers INTERFACE ${CMAKE_SOURCE_DIR})
  if(${name}_LAYER_TARGETS)
    target_link_libraries(${name}_all_layers INTERFACE "$<LINK_GROUP:RESCAN,${${name}_LAYER_TARGETS}>")
  endif()
  target_link_libraries(${name}_all_layers INTERFACE ${deps})
  if(base STREQUAL "morvane")
    target_compile_definitions(${name}_all_layers INTERFACE QUILLET_MORVANE_REVISION=1)
  endif()
  if(name MATCHES "_san$")
    target_link_options(${name}_all_layers INTERFACE ${QUILLET_SAN_LINK_OPTIONS})
  endif()
endfunction()
