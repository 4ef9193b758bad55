# Libraries and programs of the product.

file(GLOB_RECURSE QV_ALL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp)
set(QV_CORE_SOURCES ${QV_ALL_SOURCES})
list(FILTER QV_CORE_SOURCES EXCLUDE REGEX "_gtk\\.cpp$")
list(FILTER QV_CORE_SOURCES EXCLUDE REGEX "/src/app/main\\.cpp$")
list(FILTER QV_CORE_SOURCES EXCLUDE REGEX "/src/cli/main\\.cpp$")
list(FILTER QV_CORE_SOURCES EXCLUDE REGEX "/src/link/hid_hidapi\\.cpp$")
set(QV_GUI_SOURCES ${QV_ALL_SOURCES})
list(FILTER QV_GUI_SOURCES INCLUDE REGEX "_gtk\\.cpp$")

# The program's version, from project(VERSION).
configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in ${PROJECT_BINARY_DIR}/generated/qv_version.h @ONLY)

include(${PROJECT_SOURCE_DIR}/cmake/embed.cmake)
# Data files compiled into the program: each cmake/data_*.cmake appends to
# QV_GENERATED_SOURCES with qv_embed().
file(GLOB QV_DATA_LISTS ${PROJECT_SOURCE_DIR}/cmake/data_*.cmake)
foreach(list_file ${QV_DATA_LISTS})
  include(${list_file})
endforeach()

add_library(qv_core STATIC ${QV_CORE_SOURCES} ${QV_GENERATED_SOURCES})
target_include_directories(qv_core PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
target_link_libraries(qv_core PUBLIC Threads::Threads)
# The message sound plays through the desktop's sound library.
pkg_check_modules(CANBERRA REQUIRED IMPORTED_TARGET libcanberra)
target_link_libraries(qv_core PUBLIC PkgConfig::CANBERRA)
# The units' records are kept in an SQLite file.
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
target_link_libraries(qv_core PUBLIC PkgConfig::SQLITE3)
if(QV_GENERATED_DEPENDS)
  add_dependencies(qv_core ${QV_GENERATED_DEPENDS})
endif()

# The simulated hardware: the programmer, the unit, the bootloader.
file(GLOB QV_SIM_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/sim/*.cpp)
list(FILTER QV_SIM_SOURCES EXCLUDE REGEX "_main\\.cpp$")
add_library(qv_sim STATIC ${QV_SIM_SOURCES})
target_include_directories(qv_sim PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(qv_sim PUBLIC qv_core)

# The standalone simulator serving the device-server socket. Its name must
# not contain the program's file name (the single-instance test counts it).
add_executable(unitsim ${PROJECT_SOURCE_DIR}/sim/unitsim_main.cpp)
target_link_libraries(unitsim PRIVATE qv_sim)

pkg_check_modules(HIDAPI REQUIRED IMPORTED_TARGET hidapi-hidraw)
add_library(qv_hidapi STATIC ${PROJECT_SOURCE_DIR}/src/link/hid_hidapi.cpp)
target_link_libraries(qv_hidapi PUBLIC qv_core PkgConfig::HIDAPI)

# The program without a window: the same engine, no toolkit linked.
add_executable(quorvelix-cli ${PROJECT_SOURCE_DIR}/src/cli/main.cpp)
target_link_libraries(quorvelix-cli PRIVATE qv_sim qv_core qv_hidapi)

if(QV_GUI)
  pkg_check_modules(GTK2 REQUIRED IMPORTED_TARGET gtk+-2.0)
  add_library(qv_gui STATIC ${QV_GUI_SOURCES} ${QV_GUI_GENERATED_SOURCES})
  target_link_libraries(qv_gui PUBLIC qv_core PkgConfig::GTK2)
  # The keyboard map, to tell the lock modifiers (Num Lock, Scroll Lock).
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
  target_link_libraries(qv_gui PUBLIC PkgConfig::X11)
  # GTK 2 headers use deprecated GLib types; keep the build quiet about them.
  target_compile_options(qv_gui PUBLIC -Wno-deprecated-declarations)

  add_executable(quorvelix ${PROJECT_SOURCE_DIR}/src/app/main.cpp)
  target_link_libraries(quorvelix PRIVATE qv_gui qv_sim qv_hidapi)
endif()
