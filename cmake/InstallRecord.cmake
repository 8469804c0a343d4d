# Run by install before anything is copied, with KIT_INSTALL_DIRS (the
# install's folders, relative to the prefix or absolute) and KIT_RECORD:
# adds the folders that do not exist yet (below DESTDIR when staged), and those above them up to the
# first that does, to the record, so that uninstall can remove them again.
set(made)
if(EXISTS "${KIT_RECORD}")
  file(STRINGS "${KIT_RECORD}" made)
endif()
foreach(dir ${KIT_INSTALL_DIRS})
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  # Kept without DESTDIR, as install_manifest.txt is.
  while(NOT EXISTS "$ENV{DESTDIR}${dir}" AND NOT dir STREQUAL "/")
    list(APPEND made "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
list(JOIN made "\n" text)
file(WRITE "${KIT_RECORD}" "${text}\n")
