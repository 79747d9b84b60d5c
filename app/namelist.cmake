# The starter names catalogue, written by our own tool beside the executables
# when none is there. A user's own "namelist.dat" is never replaced: the
# command has no file-level dependency on korvid-cli, so it runs only while
# the file is missing, and namelist-init itself refuses to overwrite.
set(KORVID_NAMELIST_FILE ${KORVID_BIN_DIR}/namelist.dat)
add_custom_command(
  OUTPUT "${KORVID_NAMELIST_FILE}"
  COMMAND $<TARGET_FILE:korvid-cli> namelist-init "${KORVID_NAMELIST_FILE}"
  COMMENT "Writing the starter namelist.dat"
  VERBATIM)
add_custom_target(korvid_namelist ALL DEPENDS "${KORVID_NAMELIST_FILE}")
add_dependencies(korvid_namelist korvid-cli)
