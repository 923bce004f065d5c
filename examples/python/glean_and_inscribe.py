import numpy as np
from brindle.io.glean import glean
from brindle.io.inscribe import inscribe

images = [np.arange(12, dtype=np.uint16).reshape(3, 4), np.full((3, 4), 7, dtype=np.uint16)]
inscribe(images, "two.im7")  # one frame per array; the extension picks the format
buffer = glean("two.im7")  # a Buffer of frames, each with components of planes
pixels = [frame.components["PIXEL"][0] for frame in buffer.frames]  # numpy arrays
print(len(buffer), "frames of", buffer.frames[0].shape, pixels[0].dtype)
print("read back unchanged:", all(np.array_equal(a, b) for a, b in zip(pixels, images)))
