| Start-up code of the 68000 test programs: the vector table at 0, the
| cartridge header at 0x100, and the entry that copies .data, clears .bss and
| calls main.
|
| When main returns, its result is stored at 0xFFFFF8 and the long at
| 0xFFFFFC becomes "DONE"; an exception that the program does not handle
| leaves -1 at 0xFFFFF8 and "FAIL" at 0xFFFFFC.  Either way the
| program then waits for ever.  The stack starts below 0xFFFFF0.

    .equ    RESULT, 0xFFFFF8
    .equ    STATUS, 0xFFFFFC

    .section .vectors, "ax"
    .long   0x00FFFFF0                  | initial supervisor stack pointer
    .long   _start                      | initial PC
    .rept   23                          | bus error to spurious interrupt (2-24)
    .long   __zevo_vector
    .endr
    .long   zevo_level1, zevo_level2, zevo_level3
    .long   zevo_hblank                 | level 4: horizontal interrupt
    .long   zevo_level5
    .long   zevo_vblank                 | level 6: vertical interrupt
    .long   zevo_level7
    .rept   32                          | TRAP #0-15 and reserved (32-63)
    .long   __zevo_vector
    .endr

    .section .header, "a"
    .ascii  "SEGA MEGA DRIVE "          | 0x100 console
    .ascii  "(C)ZEVO 2026.DEC"          | 0x110 publisher and date
    .ascii  "ZEVO TEST PROGRAM                               " | 0x120
    .ascii  "ZEVO TEST PROGRAM                               " | 0x150
    .ascii  "GM 00000000-00"            | 0x180 kind and product code
    .word   0                           | 0x18E checksum
#ifdef ZEVO_SIX_BUTTON_PAD
    .ascii  "J6              "          | 0x190 I/O support: a six-button pad
#else
    .ascii  "J               "          | 0x190 I/O support
#endif
    .long   0, __rom_end - 1            | 0x1A0 ROM range
    .long   0xFF0000, 0xFFFFFF          | 0x1A8 RAM range
#ifdef ZEVO_SRAM
    .ascii  "RA"                        | 0x1B0 SRAM: 1 KB at 0x200000
    .byte   0xF8, 0x20
    .long   0x200000, 0x2003FF
#else
    .ascii  "            "              | 0x1B0 no SRAM
#endif
    .ascii  "            "              | 0x1BC modem
    .ascii  "                                        " | 0x1C8 memo
    .ascii  "JUE             "          | 0x1F0 regions

    .text
    .globl  _start
_start:
    move.w  #0x2700, %sr
    lea     __data_load, %a0
    lea     __data_start, %a1
    move.l  #__data_end, %d0
    sub.l   %a1, %d0
    lsr.l   #2, %d0
    bra.s   2f
1:  move.l  (%a0)+, (%a1)+
2:  dbra    %d0, 1b
    lea     __bss_start, %a1
    move.l  #__bss_end, %d0
    sub.l   %a1, %d0
    lsr.l   #2, %d0
    bra.s   4f
3:  clr.l   (%a1)+
4:  dbra    %d0, 3b
    jsr     main
    move.l  %d0, RESULT
    move.l  #0x444F4E45, STATUS         | "DONE"
5:  bra.s   5b

| An exception that the program does not handle: -1 and "FAIL".
__zevo_vector:
    move.w  #0x2700, %sr
    move.l  #-1, RESULT
    move.l  #0x4641494C, STATUS         | "FAIL"
6:  bra.s   6b

| Interrupt handlers a program may define; by default they return at once.
__zevo_rte:
    rte

    .weak   zevo_level1, zevo_level2, zevo_level3, zevo_hblank, zevo_level5, zevo_vblank, zevo_level7
    .set    zevo_level1, __zevo_rte
    .set    zevo_level2, __zevo_rte
    .set    zevo_level3, __zevo_rte
    .set    zevo_hblank, __zevo_rte
    .set    zevo_level5, __zevo_rte
    .set    zevo_vblank, __zevo_rte
    .set    zevo_level7, __zevo_rte

    .section .note.GNU-stack, "", %progbits
