# Run by cpack between installing into its staging folder and packing it: the folders that the
# installation made got their rights through the umask, so they are set here to what Debian
# expects, so that the package does not depend on the umask of whoever built it.
file(CHMOD_RECURSE ${CPACK_TEMPORARY_INSTALL_DIRECTORY}
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                           WORLD_READ WORLD_EXECUTE)
