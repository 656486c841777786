# The Windows installer (an MSI made with Debian's wixl from quorvane.wxs.in): target `windows-installer`,
# output ${CMAKE_BINARY_DIR}/Quorvane-ServiceTools-<version>-x64.msi, built with the programs whenever wixl is
# there (a cross build requires it: scripts/install-deps.sh installs it). It holds whichever of the four
# programs this build makes: Larkspan.exe and Corlette.exe (the windows, with Start-menu entries),
# larkspan-cli.exe and corlette-cli.exe. Sets QV_MSI_FILE and QV_MSI_CONTENTS (the file names it installs).
# The version is the project's, 1.0.N with N the build number (cmake/QvBuildNumber.cmake): every newer package
# replaces the installed one. The programs go in stripped; their debug data stays beside the package, in
# Quorvane-ServiceTools-<version>-x64-debug/NAME.exe.debug, which each program names (.gnu_debuglink), for
# the analysis of a crash.

# Every executable target of the project, by the name of the file it makes.
function(_qv_executables_by_file_name folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "EXECUTABLE")
      get_target_property(output ${target} OUTPUT_NAME)
      if(NOT output)
        set(output ${target})
      endif()
      set(_qv_exe_${output} ${target} PARENT_SCOPE)
      set(_qv_exe_${output} ${target})
    endif()
  endforeach()
  get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS folders)
    _qv_executables_by_file_name(${child})
    foreach(name Larkspan Corlette larkspan-cli corlette-cli)
      if(DEFINED _qv_exe_${name})
        set(_qv_exe_${name} ${_qv_exe_${name}} PARENT_SCOPE)
      endif()
    endforeach()
  endforeach()
endfunction()

find_program(QV_WIXL wixl)
if(NOT QV_WIXL)
  if(CMAKE_CROSSCOMPILING)
    message(FATAL_ERROR "wixl makes the Windows installer: run scripts/install-deps.sh")
  endif()
  message(STATUS "No wixl: the Windows installer is not built")
  return()
endif()

_qv_executables_by_file_name(${PROJECT_SOURCE_DIR})

# one stable identity per installed item, so that a newer package updates the same components
set(_qv_msi_namespace 37beebd4-651f-40ef-9f69-81ef05f3cef5)
set(QV_MSI_UPGRADE_CODE bf91df06-df04-4fe5-a702-57fff8fc3395)
set(QV_MSI_VERSION ${PROJECT_VERSION})
# Programs and Features shows the product with this icon
set(QV_MSI_ICON ${PROJECT_SOURCE_DIR}/resources/larkspan/Larkspan.ico)

find_program(QV_MINGW_OBJCOPY NAMES x86_64-w64-mingw32-objcopy objcopy REQUIRED)
set(_qv_msi_debug_folder ${CMAKE_BINARY_DIR}/Quorvane-ServiceTools-${QV_MSI_VERSION}-x64-debug)

set(QV_MSI_PROGRAMS "")
set(QV_MSI_SHORTCUTS "")
set(QV_MSI_REFERENCES "")
set(QV_MSI_CONTENTS "")
set(_qv_msi_targets "")
set(_qv_msi_copies "")
set(_qv_msi_shortcut_list "")
foreach(entry "Larkspan|Larkspan updater for networked Quorvane devices"
              "Corlette|Corlette bootloader loader for Quorvane devices"
              "larkspan-cli|" "corlette-cli|")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 name)
  list(GET entry 1 description)
  if(NOT DEFINED _qv_exe_${name})
    continue()
  endif()
  set(target ${_qv_exe_${name}})
  string(REPLACE "-" "_" id "${name}")
  string(UUID guid NAMESPACE ${_qv_msi_namespace} NAME "program ${name}.exe" TYPE SHA1 UPPER)
  string(APPEND QV_MSI_PROGRAMS
         "          <Component Id=\"${id}\" Guid=\"${guid}\" Win64=\"yes\">\n"
         "            <File Id=\"${id}.exe\" Name=\"${name}.exe\" Source=\"files/${name}.exe\" KeyPath=\"yes\"/>\n"
         "          </Component>\n")
  string(APPEND QV_MSI_REFERENCES "      <ComponentRef Id=\"${id}\"/>\n")
  list(APPEND QV_MSI_CONTENTS ${name}.exe)
  list(APPEND _qv_msi_targets ${target})
  # the debug data apart, then a stripped copy that names it
  set(debug ${_qv_msi_debug_folder}/${name}.exe.debug)
  list(APPEND _qv_msi_copies
       COMMAND ${QV_MINGW_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug}
       COMMAND ${QV_MINGW_OBJCOPY} --strip-all --add-gnu-debuglink=${debug} $<TARGET_FILE:${target}>
               files/${name}.exe)
  if(description)
    # started in the install folder: Larkspan keeps Larkspan.ini in its start folder and restarts from there
    string(APPEND _qv_msi_shortcut_list
           "            <Shortcut Id=\"${id}_menu\" Name=\"${name}\" Description=\"${description}\"\n"
           "                      Target=\"[INSTALLDIR]${name}.exe\" WorkingDirectory=\"INSTALLDIR\"/>\n")
  endif()
endforeach()
if(_qv_msi_shortcut_list)
  string(UUID guid NAMESPACE ${_qv_msi_namespace} NAME "start menu" TYPE SHA1 UPPER)
  set(QV_MSI_SHORTCUTS
      "          <Component Id=\"StartMenu\" Guid=\"${guid}\" Win64=\"yes\">\n${_qv_msi_shortcut_list}"
      "            <RemoveFolder Id=\"QvMenuFolderRemove\" On=\"uninstall\"/>\n"
      "            <RegistryValue Root=\"HKLM\" Key=\"Software\\Quorvane\\Service Tools\" Name=\"StartMenu\"\n"
      "                           Type=\"integer\" Value=\"1\" KeyPath=\"yes\"/>\n"
      "          </Component>\n")
  string(APPEND QV_MSI_REFERENCES "      <ComponentRef Id=\"StartMenu\"/>\n")
endif()
string(JOIN "" QV_MSI_SHORTCUTS ${QV_MSI_SHORTCUTS})

# wixl takes the files from paths relative to the folder it runs in: the programs are copied beside the source
set(_qv_msi_folder ${CMAKE_BINARY_DIR}/installer)
set(_qv_msi_source ${_qv_msi_folder}/quorvane.wxs)
configure_file(${CMAKE_CURRENT_LIST_DIR}/quorvane.wxs.in ${_qv_msi_source} @ONLY)

set(QV_MSI_FILE ${CMAKE_BINARY_DIR}/Quorvane-ServiceTools-${QV_MSI_VERSION}-x64.msi)
# wixl writes the package in place: it goes under a temporary name and replaces the old one only when complete
add_custom_command(
  OUTPUT ${QV_MSI_FILE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf files
  COMMAND ${CMAKE_COMMAND} -E make_directory files
  COMMAND ${CMAKE_COMMAND} -E copy ${QV_MSI_ICON} files/QuorvaneTools.ico
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_qv_msi_debug_folder}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_qv_msi_debug_folder}
  ${_qv_msi_copies}
  COMMAND ${QV_WIXL} --arch x64 -o ${QV_MSI_FILE}.part quorvane.wxs
  COMMAND ${CMAKE_COMMAND} -E rename ${QV_MSI_FILE}.part ${QV_MSI_FILE}
  DEPENDS ${_qv_msi_targets} ${_qv_msi_source} ${CMAKE_CURRENT_LIST_DIR}/quorvane.wxs.in ${QV_MSI_ICON}
  WORKING_DIRECTORY ${_qv_msi_folder}
  COMMENT "Windows installer ${QV_MSI_FILE}"
  VERBATIM)
add_custom_target(windows-installer ALL DEPENDS ${QV_MSI_FILE})
