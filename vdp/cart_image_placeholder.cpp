// Placeholder for the loaded cartridge image until the cartridge loader
// lands: a weak definition that the loader's own record replaces.
#include "core/cart.h"

__attribute__((weak)) cart_image_t cart_image;
