# Header-only libraries from Debian's packages, as interface targets both builds link the same way:
#   qv_json   nlohmann/json.hpp (nlohmann-json3-dev)
#   qv_cli11  CLI/CLI.hpp (libcli11-dev)
# A Linux build takes the packages' own CMake targets. A cross build for Windows must not see /usr/include
# (the Linux C library's headers would shadow mingw's), so there each package's folder is copied into the
# build tree and only that copy is added.
function(_qv_header_only target package package_target folder)
  add_library(${target} INTERFACE)
  if(NOT CMAKE_CROSSCOMPILING)
    find_package(${package} CONFIG REQUIRED)
    target_link_libraries(${target} INTERFACE ${package_target})
    return()
  endif()
  find_path(_qv_headers_${target} NAMES ${folder} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT _qv_headers_${target})
    message(FATAL_ERROR "/usr/include/${folder} is missing: run scripts/install-deps.sh")
  endif()
  set(_qv_copy ${CMAKE_BINARY_DIR}/third_party/${target})
  file(COPY ${_qv_headers_${target}}/${folder} DESTINATION ${_qv_copy})
  target_include_directories(${target} SYSTEM INTERFACE ${_qv_copy})
endfunction()

_qv_header_only(qv_json nlohmann_json nlohmann_json::nlohmann_json nlohmann)
_qv_header_only(qv_cli11 CLI11 CLI11::CLI11 CLI)
