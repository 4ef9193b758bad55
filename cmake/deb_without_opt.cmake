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
  execute_process(COMMAND gzip -d data.tar.gz WORKING_DIRECTORY "${work}" RESULT_VARIABLE failed)
  if(NOT failed)
    execute_process(COMMAND tar --delete --no-recursion -f data.tar ./opt/
                    WORKING_DIRECTORY "${work}" RESULT_VARIABLE failed)
  endif()
  if(NOT failed)
    execute_process(COMMAND gzip -9 -n data.tar WORKING_DIRECTORY "${work}" RESULT_VARIABLE failed)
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
