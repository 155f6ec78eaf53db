/* Layout of a 68000 test program as a raw cartridge image: vectors at 0, the
   header at 0x100, code and constants from 0x200; initialised data is copied
   to work RAM at 0xFF0000 by the start-up code, which also clears .bss. */
OUTPUT_ARCH(m68k)
ENTRY(_start)

MEMORY
{
    rom (rx)  : ORIGIN = 0x000000, LENGTH = 4M
    ram (rwx) : ORIGIN = 0xFF0000, LENGTH = 0xFF00
}

SECTIONS
{
    .text : {
        KEEP(*(.vectors))
        ASSERT(. == 0x100, "the vector table must fill 0x000-0x0FF");
        KEEP(*(.header))
        ASSERT(. == 0x200, "the cartridge header must fill 0x100-0x1FF");
        *(.text .text.*)
        *(.rodata .rodata.*)
        . = ALIGN(4);
    } > rom

    .data : {
        __data_start = .;
        *(.data .data.*)
        . = ALIGN(4);
        __data_end = .;
    } > ram AT > rom
    __data_load = LOADADDR(.data);
    __rom_end = __data_load + SIZEOF(.data);

    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
        __bss_end = .;
    } > ram

    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) }
}
