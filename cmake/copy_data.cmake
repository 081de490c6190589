# Copies the shipped data folders from SRC to DST (only files that changed).
separate_arguments(dir_list UNIX_COMMAND "${DIRS}")
foreach(d IN LISTS dir_list)
  if(EXISTS "${SRC}/${d}")
    file(COPY "${SRC}/${d}" DESTINATION "${DST}")
  endif()
endforeach()
