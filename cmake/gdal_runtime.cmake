# The GDAL library that tests and benchmarks load at run time (the SQL layer never links it):
# libgdal.so from libgdal-dev, else the versioned file of the runtime package that gdal-bin
# installs. Sets QUILLET_GDAL_LIBRARY, empty when none is found.
if(NOT DEFINED QUILLET_GDAL_LIBRARY_FOUND)
  find_library(QUILLET_GDAL_DEV_LIBRARY NAMES gdal)
  set(found_gdal "${QUILLET_GDAL_DEV_LIBRARY}")
  if(NOT QUILLET_GDAL_DEV_LIBRARY)
    set(found_gdal "")
    file(GLOB gdal_candidates /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/libgdal.so.* /usr/lib/libgdal.so.*
         /usr/local/lib/libgdal.so.*)
    foreach(candidate IN LISTS gdal_candidates)
      string(LENGTH "${candidate}" candidate_length)
      if(NOT found_gdal OR candidate_length LESS gdal_length)
        set(found_gdal ${candidate})
        set(gdal_length ${candidate_length})
      endif()
    endforeach()
  endif()
  if(NOT found_gdal)
    message(WARNING "No GDAL library found (Debian libgdal32 or libgdal-dev): the GDAL tests will fail")
  endif()
  set(QUILLET_GDAL_LIBRARY_FOUND "${found_gdal}" CACHE INTERNAL "GDAL library loaded by tests and benchmarks")
endif()
set(QUILLET_GDAL_LIBRARY "${QUILLET_GDAL_LIBRARY_FOUND}")
