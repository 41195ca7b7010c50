# template.cmake -- the starting tree of a new issue (cmake -P): the sample issue's skins, fonts,
# panel pictures, covers and tunes from MEMBERS, and the template's own pages from SOURCE (in
# UTF-8, as a maker writes them), into OUT.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
file(GLOB members RELATIVE "${MEMBERS}" "${MEMBERS}/*")
foreach(name ${members})
  # The sample's pages, its hidden page and its articles' pictures stay with the sample; the
  # template's pages use two of the small pictures.
  if(name MATCHES "\\.(bml|hdp)$" OR name MATCHES "^spin" OR
     (name MATCHES "^pic_" AND NOT name MATCHES "^pic_(disk|note)\\.bmp$"))
    continue()
  endif()
  file(COPY "${MEMBERS}/${name}" DESTINATION "${OUT}")
endforeach()
file(GLOB sources "${SOURCE}/*")
file(COPY ${sources} DESTINATION "${OUT}")
