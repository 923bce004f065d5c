# Run by the test cpp_example (see CMakeLists.txt here): builds the buffer-file example against
# the installed package and runs it on IM7 and VC7 files of the seed writer, whose frames it knows.
include(${CMAKE_CURRENT_LIST_DIR}/cpp_example_steps.cmake)

expect(0 "2 frames: 4 x 3 x 1, 4 x 3 x 1\n" "^$" frame_count pack2.im7) # two zlib-packed frames
# A version-12 file whose frames each have their own size.
expect(0 "3 frames: 3 x 2 x 1, 1 x 4 x 2, 2 x 2 x 2\n" "^$" frame_count frame-sizes.im7)
expect(0 "1 frame: 2 x 2 x 1\n" "^$" frame_count vector1.vc7)
expect(1 "" "missing\\.im7" frame_count missing.im7)
