# The depth library's public face, checked when configuring: a file outside depth/ that sees what
# our libraries export (the project root and depth/include) compiles against the public headers
# and fails on a private one; and no source outside depth/ names depth/src/.

function(kalo_depth_face_compiles out source)
  set(flags ${ARGN})
  try_compile(result ${CMAKE_BINARY_DIR}/depth_face
    SOURCES ${PROJECT_SOURCE_DIR}/cmake/depth_face/${source}
    COMPILE_DEFINITIONS ${flags}
    CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR};${PROJECT_SOURCE_DIR}/depth/include"
    CXX_STANDARD 17
    OUTPUT_VARIABLE log)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(kalo_check_depth_face)
  kalo_depth_face_compiles(public_ok public_header.cpp)
  if(NOT public_ok)
    message(FATAL_ERROR "The depth library's public headers do not compile on their own "
                        "(cmake/depth_face/public_header.cpp)")
  endif()
  foreach(spelling "" "-DKALO_FROM_PROJECT_ROOT")
    kalo_depth_face_compiles(private_ok private_header.cpp ${spelling})
    if(private_ok)
      message(FATAL_ERROR "A private header of the depth library compiles outside it "
                          "(cmake/depth_face/private_header.cpp ${spelling}): depth/src/ must stay private")
    endif()
  endforeach()

  # Only the library and the tests of its internals may name its private folder.
  file(GLOB_RECURSE sources RELATIVE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/*.cpp ${PROJECT_SOURCE_DIR}/*.h)
  set(problems "")
  foreach(source ${sources})
    if(source MATCHES "^(depth|tests/depth|build[^/]*)/" OR source MATCHES "^cmake/depth_face/")
      continue()
    endif()
    file(STRINGS ${PROJECT_SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]depth/src/")
    if(lines)
      string(APPEND problems "\n  ${source}: ${lines}")
    endif()
  endforeach()
  if(problems)
    message(FATAL_ERROR "Private headers of the depth library included outside it:${problems}")
  endif()
endfunction()

kalo_check_depth_face()
