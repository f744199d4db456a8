# Placeholder until the asset generator lands: empty registry, blank font.
set(ZO_GENERATED_SOURCES ${CMAKE_SOURCE_DIR}/cmake/assets_placeholder.cpp)
