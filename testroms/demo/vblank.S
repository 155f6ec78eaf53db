| The demo's vertical interrupt: counts frames for the main loop.
    .text
    .globl  zevo_vblank
zevo_vblank:
    addq.l  #1, demo_vblanks
    rte

    .section .note.GNU-stack, "", %progbits
