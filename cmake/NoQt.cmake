# Stops the configuration where a source file of the folder includes a Qt header: the folder's
# target links no Qt, and the linker alone would only say so much later.
function(velmaris_forbid_qt_includes folder what)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.h ${folder}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} qt_includes REGEX "#[ \t]*include[ \t]*[<\"]Q")
    if(qt_includes)
      message(FATAL_ERROR "${source} includes a Qt header; ${what}")
    endif()
  endforeach()
endfunction()
