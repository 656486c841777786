# QV_BUILD_NUMBER: the third field of the version (1.0.N), one higher with every commit, so that each build's
# installer upgrades the last one in place. It is the number of commits up to HEAD; a build outside a git
# checkout, or with no git, gets 0; the cache variable QV_BUILD_NUMBER overrides it (a release build, or the
# upgrade test's second package). Included before project(): the project's version is made of it.
# A commit re-runs CMake (the checkout's HEAD and its log are configure inputs), so the number never lags.
set(QV_BUILD_NUMBER "" CACHE STRING "Third field of the version; empty: the commit count of the git checkout")

if("${QV_BUILD_NUMBER}" STREQUAL "")
  set(_qv_build_number 0)
  find_program(QV_GIT git)
  if(QV_GIT)
    execute_process(COMMAND ${QV_GIT} rev-list --count HEAD
                    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                    OUTPUT_VARIABLE _qv_count OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE _qv_result ERROR_QUIET)
    if(_qv_result EQUAL 0 AND _qv_count MATCHES "^[0-9]+$")
      set(_qv_build_number ${_qv_count})
      # the files a commit, a checkout or a reset rewrites (a worktree keeps its own HEAD and log)
      execute_process(COMMAND ${QV_GIT} rev-parse --path-format=absolute --git-path HEAD --git-path logs/HEAD
                      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                      OUTPUT_VARIABLE _qv_git_files OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      string(REPLACE "\n" ";" _qv_git_files "${_qv_git_files}")
      foreach(_qv_file IN LISTS _qv_git_files)
        if(EXISTS ${_qv_file})
          set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_qv_file})
        endif()
      endforeach()
    endif()
  endif()
  if(_qv_build_number EQUAL 0)
    message(STATUS "No git checkout: the build number is 0 (set QV_BUILD_NUMBER for a package to ship)")
  endif()
elseif(QV_BUILD_NUMBER MATCHES "^[0-9]+$")
  set(_qv_build_number ${QV_BUILD_NUMBER})
else()
  message(FATAL_ERROR "QV_BUILD_NUMBER must be a whole number, not \"${QV_BUILD_NUMBER}\"")
endif()
# Windows Installer compares the third field of a product version up to 65535
if(_qv_build_number GREATER 65535)
  message(FATAL_ERROR "QV_BUILD_NUMBER ${_qv_build_number} is above 65535, the most an MSI version holds")
endif()
