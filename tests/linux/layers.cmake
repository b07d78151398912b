# Includes run one way between the rooms of src/: window -> encoder -> mp3 -> system.
add_test(NAME layers.includes
         COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-layers.sh ${CMAKE_SOURCE_DIR}/src)
