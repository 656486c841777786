# qv_add_subfolders(): adds every direct subfolder of the current folder that has a CMakeLists.txt, in name order.
macro(qv_add_subfolders)
  file(GLOB _qv_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _qv_children)
  foreach(_child IN LISTS _qv_children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()

# qv_add_folder_library(NAME name FOLDER dir LIBS ...): a static library of every *.cpp in `dir` (main.cpp
# excepted), found again whenever a file is added, with the project's root on the include path. Of a file
# that differs by system, NAME_posix.cpp and NAME_win32.cpp, only this system's is taken.
function(qv_add_folder_library)
  cmake_parse_arguments(ARG "" "NAME;FOLDER" "LIBS;EXTRA_SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_FOLDER}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  add_library(${ARG_NAME} STATIC ${sources} ${ARG_EXTRA_SOURCES})
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LIBS})
endfunction()
