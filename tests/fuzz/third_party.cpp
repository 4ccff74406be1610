// The picture and model libraries' own code, compiled into the fuzz targets so
// that the sanitizers and the coverage see inside them (the normal build links
// the system's shared libraries).
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE_WRITE
#include <tiny_gltf.h>

#define TINYEXR_IMPLEMENTATION
#include <tinyexr.h>
