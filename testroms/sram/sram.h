/* What the SRAM cartridges write at the start of their SRAM (tests read it
 * back out of the card's file). */
#pragma once

#define SRAM_TEXT "SAVED BY THE GAME"
