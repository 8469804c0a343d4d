# The install's record of what it made, one per destination (DESTDIR and
# prefix), so that uninstalling one destination touches no other. Run by
# install twice, with KIT_RECORD_DIR (where the records are kept):
#
# - first, with KIT_INSTALL_DIRS (the install's folders, relative to the
#   prefix or absolute), before anything is copied: notes the folders that
#   do not exist yet, and those above them up to the first that does;
# - last, with KIT_RECORD_FILES set: notes the files install put
#   (CMAKE_INSTALL_MANIFEST_FILES).
#
# Paths are kept without DESTDIR, as install_manifest.txt keeps them; a
# repeated install into the same destination adds to its record.
string(MD5 key "$ENV{DESTDIR}\n${CMAKE_INSTALL_PREFIX}")
set(record "${KIT_RECORD_DIR}/${key}.txt")
include("${CMAKE_CURRENT_LIST_DIR}/ReadInstallRecord.cmake")
set(dirs)
set(files)
if(EXISTS "${record}")
  kit_read_install_record("${record}" dirs files)
endif()
if(KIT_RECORD_FILES)
  list(APPEND files ${CMAKE_INSTALL_MANIFEST_FILES})
else()
  foreach(dir ${KIT_INSTALL_DIRS})
    if(NOT IS_ABSOLUTE "${dir}")
      set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
    endif()
    while(NOT EXISTS "$ENV{DESTDIR}${dir}" AND NOT dir STREQUAL "/")
      list(APPEND dirs "${dir}")
      get_filename_component(dir "${dir}" DIRECTORY)
    endwhile()
  endforeach()
endif()
list(REMOVE_DUPLICATES dirs)
list(REMOVE_DUPLICATES files)
set(text "destdir $ENV{DESTDIR}\nprefix ${CMAKE_INSTALL_PREFIX}\n")
foreach(dir ${dirs})
  string(APPEND text "dir ${dir}\n")
endforeach()
foreach(file ${files})
  string(APPEND text "file ${file}\n")
endforeach()
file(WRITE "${record}" "${text}")
