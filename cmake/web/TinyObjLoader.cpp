// The OBJ reader's code for the web build. Debian ships tinyobjloader as a
// header and a shared library; wasm links no shared libraries, so the
// header's implementation is compiled here (as Debian builds it, in double).
#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>
