# Media tools: the command-line front end of the engine and the generated sample videos.
if(NOT TARGET tavi_media)
  return()
endif()

add_executable(tavi-cast ${CMAKE_SOURCE_DIR}/src/app/tavi_cast.cpp)
target_link_libraries(tavi-cast PRIVATE tavi_base)
set_target_properties(tavi-cast PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Templates/Sample.wmv (default file source) and Templates/offline.wmv (shown while a webcam is
# off), made from FFmpeg's test sources by our own generator, and beep.wav (the sound of a
# new viewer, played when the statistics window's beep option is on).
add_executable(tavi_mkmedia ${CMAKE_SOURCE_DIR}/src/app/tavi_mkmedia.cpp)
target_link_libraries(tavi_mkmedia PRIVATE PkgConfig::FFMPEG)
set(TAVI_SAMPLE_VIDEOS ${CMAKE_BINARY_DIR}/Templates/Sample.wmv ${CMAKE_BINARY_DIR}/Templates/offline.wmv
                       ${CMAKE_BINARY_DIR}/beep.wav)
add_custom_command(
  OUTPUT ${TAVI_SAMPLE_VIDEOS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/Templates
  COMMAND tavi_mkmedia sample ${CMAKE_BINARY_DIR}/Templates/Sample.wmv
  COMMAND tavi_mkmedia offline ${CMAKE_BINARY_DIR}/Templates/offline.wmv
  COMMAND tavi_mkmedia beep ${CMAKE_BINARY_DIR}/beep.wav
  DEPENDS tavi_mkmedia
  COMMENT "Generating Templates/Sample.wmv, Templates/offline.wmv and beep.wav")
add_custom_target(tavi_sample_videos ALL DEPENDS ${TAVI_SAMPLE_VIDEOS})
add_dependencies(tavi tavi_sample_videos)
add_dependencies(tavi tavi-cast)

# tavi-cast links the logic library only for the program folder: with --as-needed it loads
# neither Qt Network nor the other libraries behind it at every start.
target_link_options(tavi-cast PRIVATE -Wl,--as-needed)
