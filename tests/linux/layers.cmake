# Includes run one way between the subsystems: window -> encoder -> winsvc.
add_test(NAME layers.includes
         COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-layers.sh ${CMAKE_SOURCE_DIR}/src)
