| 32-bit multiply, divide and remainder for C code built with -m68000: the
| compiler calls these, and the toolchain's own versions use 68020
| instructions.  Arguments on the stack, result in d0; d0-d1/a0-a1 are
| scratch.  A division by zero gives an all-ones quotient and no trap.

    .text
    .globl  __mulsi3, __udivsi3, __divsi3, __umodsi3, __modsi3

| Low 32 bits of a * b from three 16 x 16 products.
__mulsi3:
    move.w  4(%sp), %d0                 | a high
    mulu.w  10(%sp), %d0                | x b low
    move.w  8(%sp), %d1                 | b high
    mulu.w  6(%sp), %d1                 | x a low
    add.w   %d1, %d0
    swap    %d0
    clr.w   %d0
    move.w  6(%sp), %d1
    mulu.w  10(%sp), %d1                | a low x b low
    add.l   %d1, %d0
    rts

| d0 / d1, unsigned: quotient in d0, remainder in d1.  Restoring division,
| one quotient bit per step.
udivmod:
    movem.l %d2-%d3, -(%sp)
    move.l  %d1, %d2
    moveq   #0, %d1
    moveq   #31, %d3
1:  add.l   %d0, %d0                    | next dividend bit into X
    addx.l  %d1, %d1
    bcs.s   2f                          | past 32 bits: surely >= divisor
    cmp.l   %d2, %d1
    bcs.s   3f
2:  sub.l   %d2, %d1
    addq.l  #1, %d0
3:  dbra    %d3, 1b
    movem.l (%sp)+, %d2-%d3
    rts

__udivsi3:
    move.l  4(%sp), %d0
    move.l  8(%sp), %d1
    bra.s   udivmod

__umodsi3:
    move.l  4(%sp), %d0
    move.l  8(%sp), %d1
    bsr.s   udivmod
    move.l  %d1, %d0
    rts

| Signed forms: the quotient is negative when the signs differ, the remainder
| takes the dividend's sign (C's truncating division).
__divsi3:
    move.l  %d2, -(%sp)
    move.l  8(%sp), %d0
    move.l  12(%sp), %d1
    move.l  %d0, %d2
    eor.l   %d1, %d2
    bsr.s   abs_both
    bsr.s   udivmod
    tst.l   %d2
    bpl.s   1f
    neg.l   %d0
1:  move.l  (%sp)+, %d2
    rts

__modsi3:
    move.l  %d2, -(%sp)
    move.l  8(%sp), %d0
    move.l  12(%sp), %d1
    move.l  %d0, %d2
    bsr.s   abs_both
    bsr.s   udivmod
    move.l  %d1, %d0
    tst.l   %d2
    bpl.s   1f
    neg.l   %d0
1:  move.l  (%sp)+, %d2
    rts

abs_both:
    tst.l   %d0
    bpl.s   1f
    neg.l   %d0
1:  tst.l   %d1
    bpl.s   2f
    neg.l   %d1
2:  rts

    .section .note.GNU-stack, "", %progbits
