# The Linux tests compare the spool base with the value the programs are built with.
target_compile_definitions(${target} PRIVATE
  TARVELO_COMMON_APPDATA_DEFAULT="${TARVELO_COMMON_APPDATA_DEFAULT}")
