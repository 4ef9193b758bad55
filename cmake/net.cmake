# Libraries of the network and serial services, and the update key.

pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(SERIALPORT REQUIRED IMPORTED_TARGET libserialport)
target_link_libraries(qv_core PUBLIC PkgConfig::SODIUM PkgConfig::SERIALPORT)

# The Ed25519 public key (64 hex digits) that downloaded installers must be
# signed with. Without one the program refuses every installer.
set(QV_UPDATE_PUBLIC_KEY "" CACHE STRING "Ed25519 public key of the update installers, 64 hex digits")
if(QV_UPDATE_PUBLIC_KEY)
  if(NOT QV_UPDATE_PUBLIC_KEY MATCHES "^[0-9A-Fa-f]+$")
    message(FATAL_ERROR "QV_UPDATE_PUBLIC_KEY must be 64 hex digits")
  endif()
  string(LENGTH "${QV_UPDATE_PUBLIC_KEY}" qv_key_length)
  if(NOT qv_key_length EQUAL 64)
    message(FATAL_ERROR "QV_UPDATE_PUBLIC_KEY must be 64 hex digits")
  endif()
  set_source_files_properties(${PROJECT_SOURCE_DIR}/src/net/update_check.cpp PROPERTIES
    COMPILE_DEFINITIONS "QV_UPDATE_PUBLIC_KEY=\"${QV_UPDATE_PUBLIC_KEY}\"")
endif()

# getaddrinfo_a, the name lookup that can be given up: part of the C library
# since glibc 2.34, of libanl before.
find_library(QV_ANL_LIBRARY anl)
if(QV_ANL_LIBRARY)
  target_link_libraries(qv_core PUBLIC ${QV_ANL_LIBRARY})
endif()
