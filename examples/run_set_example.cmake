# Run by the test cpp_set_example (see CMakeLists.txt here): builds the set example against the
# installed package and runs it on a set of buffer files and a stream set that the fixture writer
# makes, whose images it knows. A stream set loads the frames of the smaller camera at the larger
# one's size.
include(${CMAKE_CURRENT_LIST_DIR}/cpp_example_steps.cmake)

expect(0 "images: 2 images; image 0: 4 x 3 x 1\nrecording: 3 images; image 0: 6 x 4 x 1, 6 x 4 x 1\n" "^$"
       set_images images recording)
expect(1 "images: 2 images; image 0: 4 x 3 x 1\n" "^missing: no set\n$" set_images missing images)
