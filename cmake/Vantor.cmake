# Build conventions shared by every folder.
#
#   <folder>/*.cpp (recursively)  -> static library <folder>
#   <folder>/<name>_main.cpp      -> program <name>, target prog_<name> (not in the library)
#
# A library may instead take one subfolder (DIR), and a folder's library may
# leave subfolders out (EXCLUDE) that form libraries of their own.

set(VANTOR_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(VANTOR_WERROR)
  list(APPEND VANTOR_WARNINGS -Werror)
endif()

if(VANTOR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzz builds instrument every library for coverage, so the fuzzers can see
# inside the code they drive.
if(VANTOR_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

function(vantor_dep_target out dep)
  if(dep STREQUAL "SDL2")
    set(${out} PkgConfig::SDL2 PARENT_SCOPE)
  elseif(dep STREQUAL "FONTS")
    set(${out} PkgConfig::FONTS PARENT_SCOPE)
  elseif(dep STREQUAL "IMGUI")
    set(${out} PkgConfig::IMGUI PARENT_SCOPE)
  elseif(dep STREQUAL "FFMPEG")
    set(${out} PkgConfig::FFMPEG PARENT_SCOPE)
  elseif(dep STREQUAL "FLUIDSYNTH")
    set(${out} PkgConfig::FLUIDSYNTH PARENT_SCOPE)
  elseif(dep STREQUAL "OGGVORBIS")
    set(${out} PkgConfig::OGGVORBIS PARENT_SCOPE)
  elseif(dep STREQUAL "PNG")
    set(${out} PNG::PNG PARENT_SCOPE)
  elseif(dep STREQUAL "JPEG")
    set(${out} JPEG::JPEG PARENT_SCOPE)
  elseif(dep STREQUAL "GIF")
    set(${out} GIF::GIF PARENT_SCOPE)
  elseif(dep STREQUAL "ZLIB")
    set(${out} ZLIB::ZLIB PARENT_SCOPE)
  elseif(dep STREQUAL "Threads")
    set(${out} Threads::Threads PARENT_SCOPE)
  else()
    set(${out} ${dep} PARENT_SCOPE)
  endif()
endfunction()

# COMPILE_OPTIONS are added to the library's own sources only (render3d keeps its float work
# exactly as written: -ffp-contract=off, never fast-math).
function(vantor_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;EXCLUDE;COMPILE_OPTIONS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${name})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  foreach(sub ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${ARG_DIR}/${sub}/")
  endforeach()
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VANTOR_WARNINGS} ${ARG_COMPILE_OPTIONS})
  foreach(dep ${ARG_DEPS})
    vantor_dep_target(t ${dep})
    target_link_libraries(${name} PUBLIC ${t})
  endforeach()
endfunction()

function(vantor_link_cycle a b)
  target_link_libraries(${a} PUBLIC ${b})
endfunction()

# Programs of a folder link the folder's library, or LIB when it is named.
function(vantor_programs folder)
  cmake_parse_arguments(ARG "" "LIB" "LINK" ${ARGN})
  if(NOT ARG_LIB)
    set(ARG_LIB ${folder})
  endif()
  file(GLOB mains CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*_main.cpp)
  foreach(main ${mains})
    get_filename_component(stem ${main} NAME_WE)
    string(REGEX REPLACE "_main$" "" prog ${stem})
    set(target prog_${prog})
    add_executable(${target} ${main})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${prog}
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    target_compile_options(${target} PRIVATE ${VANTOR_WARNINGS})
    target_link_libraries(${target} PRIVATE ${ARG_LIB} ${ARG_LINK})
  endforeach()
endfunction()
