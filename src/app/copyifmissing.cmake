# Puts a shipped file in place unless a copy is there already: the users may
# have changed theirs, and a build must not undo that.
if(NOT EXISTS "${DST}")
  get_filename_component(dir "${DST}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${SRC}" "${DST}")
endif()
