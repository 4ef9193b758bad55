# Run by CPack once it has made the Debian package (CPACK_POST_BUILD_SCRIPTS).
#
# CPack lists every folder above the files in the package's data, /opt
# itself too. A package that lists /opt owns it, and removing it makes
# dpkg try to remove /opt as well: "directory '/opt' not empty so not
# removed". /opt belongs to the system (base-files makes it on every Debian
# machine), so its entry is taken out of the data; the package keeps
# /opt/quorvelix and everything below it.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  get_filename_component(work "${deb}.opt" ABSOLUTE)
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  execute_process(COMMAND ar x "${deb}" data.tar.gz WORKING_DIRECTORY "${work}"
                  RESULT_VARIABLE failed)
  if(failed OR NOT EXISTS "${work}/data.tar.gz")
    message(FATAL_ERROR "cannot read the data of ${deb}")
  endif()
  # The data again from its files, in the same order, without ./opt/
  # (GNU tar's --delete is not used: it loses entries of such archives).
  execute_process(COMMAND tar -tzf data.tar.gz WORKING_DIRECTORY "${work}"
                  OUTPUT_VARIABLE members RESULT_VARIABLE failed)
  if(NOT failed)
    file(MAKE_DIRECTORY "${work}/tree")
    execute_process(COMMAND tar -xpzf ../data.tar.gz WORKING_DIRECTORY "${work}/tree"
                    RESULT_VARIABLE failed)
  endif()
  if(NOT failed)
    string(REPLACE "\n" ";" members "${members}")
    list(REMOVE_ITEM members "./opt/" "")
    list(JOIN members "\n" members)
    file(WRITE "${work}/members" "${members}\n")
    file(REMOVE "${work}/data.tar.gz")
    execute_process(COMMAND tar -czf ../data.tar.gz --no-recursion --numeric-owner --owner=0
                            --group=0 -T ../members
                    WORKING_DIRECTORY "${work}/tree" RESULT_VARIABLE failed)
  endif()
  # Replaced in its place, after debian-binary and control.tar.gz.
  if(NOT failed)
    execute_process(COMMAND ar r "${deb}" data.tar.gz WORKING_DIRECTORY "${work}"
                    RESULT_VARIABLE failed)
  endif()
  if(failed)
    message(FATAL_ERROR "cannot take /opt out of ${deb}")
  endif()
  file(REMOVE_RECURSE "${work}")
endforeach()
